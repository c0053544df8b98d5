// The colours of the score and custom MML editors: each line's spans as
// score-classes.js (a score) and file-classes.js (a custom MML file) read
// them, one token per span.
import { StreamLanguage } from '@codemirror/language';
import { Tag, tagHighlighter } from '@lezer/highlight';

import { customLineSpans } from './file-classes.js';
import { lineSpans, SCORE_CLASSES } from './score-classes.js';

const tags = Object.fromEntries(SCORE_CLASSES.map((name) => [name, Tag.define()]));
// The tokenizer's names for them: prefixed, as some plain names (such as
// "number") already stand for a tag of the editor library's own.
const tokenTable = Object.fromEntries(SCORE_CLASSES.map((name) => [`qb-${name}`, tags[name]]));

/** Each token gets the class `qb-NAME`. */
export const mmlHighlighter = tagHighlighter(
    SCORE_CLASSES.map((name) => ({ tag: tags[name], class: `qb-${name}` })));

/**
 * A language whose tokens are the classed spans of each line: `readLine(text,
 * kind)` gives { spans, kind }, `kind` carried from line to line.
 */
function spanLanguage(name, readLine) {
    return StreamLanguage.define({
        name,
        startState: () => ({ kind: null, spans: [], next: 0 }),
        copyState: (state) => ({ ...state }),
        token(stream, state) {
            if (stream.sol()) {
                const line = readLine(stream.string, state.kind);
                state.kind = line.kind;
                state.spans = line.spans;
                state.next = 0;
            }
            const { spans } = state;
            while (state.next < spans.length && spans[state.next][1] <= stream.pos) state.next += 1;
            const span = spans[state.next];
            if (!span) {
                stream.skipToEnd();
                return null;
            }
            if (span[0] > stream.pos) {
                stream.pos = span[0];
                return null;
            }
            stream.pos = span[1];
            state.next += 1;
            return `qb-${span[2]}`;
        },
        tokenTable,
    });
}

/** A score. */
export const mmlLanguage = spanLanguage('3mle', lineSpans);
/** A custom MML file, as its own reader reads it. */
export const customLanguage = spanLanguage('custom-mml', (text) => ({ spans: customLineSpans(text), kind: null }));
