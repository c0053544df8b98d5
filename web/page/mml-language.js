// The colours of a score and of a custom MML file in the page's editors: each
// line's spans as score-classes.js reads them, one token per span.
import { StreamLanguage } from '@codemirror/language';
import { Tag, tagHighlighter } from '@lezer/highlight';

import { lineSpans, SCORE_CLASSES } from './score-classes.js';

const tags = Object.fromEntries(SCORE_CLASSES.map((name) => [name, Tag.define()]));
// The tokenizer's names for them: prefixed, as some plain names (such as
// "number") already stand for a tag of the editor library's own.
const tokenTable = Object.fromEntries(SCORE_CLASSES.map((name) => [`qb-${name}`, tags[name]]));

/** Each token gets the class `qb-NAME`. */
export const mmlHighlighter = tagHighlighter(
    SCORE_CLASSES.map((name) => ({ tag: tags[name], class: `qb-${name}` })));

export const mmlLanguage = StreamLanguage.define({
    name: '3mle',
    startState: () => ({ kind: null, spans: [], next: 0 }),
    copyState: (state) => ({ ...state }),
    token(stream, state) {
        if (stream.sol()) {
            const line = lineSpans(stream.string, state.kind);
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
