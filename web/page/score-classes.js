// The highlighting class of every byte of a score, line by line, read the way
// the converter reads lines: a line with "[" and "]" is a header, a "//"
// makes the whole line a remark, "/*" a remark from there to the first "*/"
// behind it (or the line's end), a "*/" alone a remark up to it. MML is
// split into classes in channel sections, and in a reserved section's value
// when that value is MML as a whole ("Tempo = T132"); any other value there
// is one run of its own. What stands before the first header (but a "//"
// line) is an error. No imports: the page's editor and
// the editor packages' tests read the same file.

/** The class names, as editors/classes.json lists them. */
export const SCORE_CLASSES = [
    'section', 'reserved', 'remark', 'key', 'equals', 'error', 'note', 'rest', 'length-number', 'dot',
    'octave', 'tie', 'tilde', 'volume', 'instrument', 'tempo', 'length', 'number', 'value',
];

const RESERVED_NAME = /^ *(?:settings|3mle extension) *$/i;

// One MML token at the place: the classes of its parts, in order. A note and
// a rest keep their length apart; a command keeps its number, and a note
// given by its number (N) is a note as a whole.
const MML_TOKEN = /([a-g][-+#]*)(\d*)|(r)(\d*)|(o\d*|[<>])|(t\d*)|(l\d*)|(v\d*)|(@\d*)|(~\d*)|(&)|(\.)|(n\d*)|(\d+)/iy;
const MML_GROUP_CLASSES = [
    null, 'note', 'length-number', 'rest', 'length-number', 'octave', 'tempo', 'length', 'volume',
    'instrument', 'tilde', 'tie', 'dot', 'note', 'number',
];
// A reserved section's value that is MML: MML tokens and spaces only, with
// more in it than digits.
const MML_VALUE = /^(?:[a-g][-+#]*|[ rotlvn@~<>&.\d])*$/i;
const NOT_DIGITS = /[^ \d]/;

function addMml(spans, text, from, to) {
    const part = text.slice(0, to);
    for (let at = from; at < to;) {
        MML_TOKEN.lastIndex = at;
        const match = MML_TOKEN.exec(part);
        if (!match) {
            at += 1;
            continue;
        }
        let start = at;
        for (let group = 1; group < match.length; group++) {
            if (match[group] === undefined || match[group] === '') continue;
            spans.push([start, start + match[group].length, MML_GROUP_CLASSES[group]]);
            start += match[group].length;
        }
        at = start;
    }
}

/**
 * The header of a header line: from its first "[" to the first "]" behind
 * it; when a "]" stands in front of the first "[", to the line's end.
 */
function headerOf(text) {
    const open = text.indexOf('[');
    const close = text.indexOf(']');
    const end = close > open ? close + 1 : text.length;
    const name = text.slice(open + 1, close > open ? close : text.length);
    return { from: open, to: end, reserved: RESERVED_NAME.test(name) };
}

/** The value of a reserved section's data line, from `from` to the line's end. */
function reservedValue(spans, text, from) {
    const rest = text.slice(from);
    if (MML_VALUE.test(rest) && NOT_DIGITS.test(rest)) {
        addMml(spans, text, from, text.length);
        return;
    }
    const start = from + rest.search(/[^ ]|$/);
    const end = from + rest.replace(/ +$/, '').length;
    if (start < end) spans.push([start, end, 'value']);
}

/**
 * The classed spans of one line of a score ([from, to, class], columns of the
 * line without its line end) and the kind of section the next line stands in
 * ('channel', 'reserved', or null before the first header). `kind` is the
 * kind of the section the line stands in.
 */
export function lineSpans(text, kind) {
    const spans = [];
    const value = (from, to) => {
        if (kind === 'channel') addMml(spans, text, from, to);
    };
    if (text.includes('[') && text.includes(']')) {
        const header = headerOf(text);
        spans.push([header.from, header.to, header.reserved ? 'reserved' : 'section']);
        return { spans, kind: header.reserved ? 'reserved' : 'channel' };
    }
    if (text.includes('//')) {
        spans.push([0, text.length, 'remark']);
        return { spans, kind };
    }
    if (/^ *$/.test(text)) return { spans, kind };
    if (kind === null) {
        const start = text.search(/[^ ]/);
        spans.push([start, text.length, 'error']);
        return { spans, kind };
    }
    const open = text.indexOf('/*');
    const close = text.indexOf('*/');
    if (open >= 0) {
        // The two may share the "*": "/*/" is a remark.
        const after = text.indexOf('*/', open + 1);
        const stop = after >= 0 ? after + 2 : text.length;
        value(0, open);
        spans.push([open, stop, 'remark']);
        value(stop, text.length);
    } else if (close >= 0) {
        spans.push([0, close + 2, 'remark']);
        value(close + 2, text.length);
    } else {
        const equals = text.indexOf('=');
        if (equals < 0) {
            value(0, text.length);
        } else {
            if (equals > 0) spans.push([0, equals, 'key']);
            spans.push([equals, equals + 1, 'equals']);
            if (kind === 'reserved') reservedValue(spans, text, equals + 1);
            else value(equals + 1, text.length);
        }
    }
    return { spans, kind };
}

/** The class of every byte of each line ('-' for plain text). */
export function scoreClasses(lines) {
    let kind = null;
    return lines.map((text) => {
        const result = lineSpans(text, kind);
        kind = result.kind;
        const bytes = Array(text.length).fill('-');
        for (const [from, to, name] of result.spans) bytes.fill(name, from, to);
        return bytes;
    });
}

/** The classed spans of the MML from column `from` to `to` of `text`. */
export function mmlSpans(text, from = 0, to = text.length) {
    const spans = [];
    addMml(spans, text, from, to);
    return spans;
}
