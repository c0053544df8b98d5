// The colours of a score and of a custom MML file: lines read as the converter
// reads them (a line is a header, a remark or data on its own), MML split into
// notes, lengths, dots, rests, octaves, ties and the other commands.
import { StreamLanguage } from '@codemirror/language';
import { Tag, tagHighlighter } from '@lezer/highlight';

// The class names the other editors of the project use for the same things.
export const TOKEN_CLASSES = [
    'notes', 'lengths', 'dots', 'rests', 'octave', 'tie', 'tilde', 'volume', 'instrument', 'tempo',
    'length', 'number', 'header', 'reserved', 'key', 'remark',
];

const tags = Object.fromEntries(TOKEN_CLASSES.map((name) => [name, Tag.define()]));
// The tokenizer's names for them: prefixed, as some plain names (such as
// "header") already stand for a tag of the editor library's own.
const tokenTable = Object.fromEntries(TOKEN_CLASSES.map((name) => [`qb-${name}`, tags[name]]));

/** Each token gets the class `qb-NAME`. */
export const mmlHighlighter = tagHighlighter(
    TOKEN_CLASSES.map((name) => ({ tag: tags[name], class: `qb-${name}` })));

const RESERVED = new Set(['SETTINGS', '3MLE EXTENSION']);

// Which MML command a letter or sign starts, and what its number is called.
const COMMANDS = {
    O: 'octave', '<': 'octave', '>': 'octave', V: 'volume', '@': 'instrument', T: 'tempo', L: 'length',
};

/**
 * What a line is, decided at its start the way the converter decides it:
 * both brackets make a header; "//" a remark as a whole; "/*" a remark from
 * there to its "*\/" (the text around is data); a "*\/" alone a remark up to
 * it. Columns are those of the line's text.
 */
function classifyLine(text) {
    if (text.includes('[') && text.includes(']')) {
        const open = text.indexOf('[');
        const close = text.indexOf(']');
        const name = (close > open ? text.slice(open + 1, close) : text.slice(open + 1)).trim();
        return { kind: 'header', reserved: RESERVED.has(name.toUpperCase()) };
    }
    if (text.includes('//')) return { kind: 'remark' };
    const open = text.indexOf('/*');
    if (open >= 0) {
        const close = text.indexOf('*/');
        return { kind: 'data', remarkFrom: open, remarkTo: close >= 0 ? close + 2 : text.length };
    }
    const close = text.indexOf('*/');
    if (close >= 0) return { kind: 'data', remarkFrom: 0, remarkTo: close + 2 };
    return { kind: 'data', remarkFrom: -1, remarkTo: -1 };
}

function mmlToken(stream, state) {
    const character = stream.next();
    const upper = character.toUpperCase();
    if (state.number) {
        // A number after a command letter belongs to that command.
        const name = state.number;
        state.number = null;
        if (/[0-9]/.test(character)) {
            stream.eatWhile(/[0-9]/);
            return name;
        }
    }
    if ('ABCDEFG'.includes(upper)) {
        stream.eatWhile(/[+#-]/);
        state.number = 'lengths';
        return 'notes';
    }
    if (upper === 'R') {
        state.number = 'lengths';
        return 'rests';
    }
    if (character === '.') return 'dots';
    if (character === '&') return 'tie';
    if (character === '~') return 'tilde';
    if (COMMANDS[upper]) {
        if (upper !== '<' && upper !== '>') state.number = 'number';
        return COMMANDS[upper];
    }
    if (/[0-9]/.test(character)) {
        stream.eatWhile(/[0-9]/);
        return 'number';
    }
    return null;
}

/** The class of the next token of a line, as the converter reads the line. */
function tokenOf(stream, state) {
    if (stream.sol()) {
        state.line = classifyLine(stream.string);
        state.value = !stream.string.includes('=');
        state.number = null;
        if (state.line.kind === 'header') state.section = state.line.reserved ? 'reserved' : 'channel';
    }
    const line = state.line;
    if (line.kind === 'header') {
        stream.skipToEnd();
        return line.reserved ? 'reserved' : 'header';
    }
    if (line.kind === 'remark') {
        stream.skipToEnd();
        return 'remark';
    }
    const position = stream.pos;
    if (position >= line.remarkFrom && position < line.remarkTo) {
        stream.pos = line.remarkTo;
        state.number = null;
        return 'remark';
    }
    // Stop before a remark that starts later in the line.
    const limit = position < line.remarkFrom ? line.remarkFrom : stream.string.length;
    if (!state.value) {
        // The key of a data line, up to and with its first "=".
        const equals = stream.string.indexOf('=', position);
        if (equals < limit) {
            stream.pos = equals + 1;
            state.value = true;
            return 'key';
        }
        state.value = true;
    }
    if (state.section === 'reserved') {
        stream.pos = limit;
        return null;
    }
    const token = mmlToken(stream, state);
    if (stream.pos > limit) stream.pos = limit;
    return token;
}

export const mmlLanguage = StreamLanguage.define({
    name: '3mle',
    startState: () => ({ line: null, section: 'none', value: false, number: null }),
    copyState: (state) => ({ ...state }),
    token(stream, state) {
        const name = tokenOf(stream, state);
        return name && `qb-${name}`;
    },
    tokenTable,
});
