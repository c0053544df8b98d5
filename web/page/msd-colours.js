// The colours of the MSD pane, drawn for the part of each line on the screen
// only: its channel lines run to many kilobytes, a token a byte or two, and
// a span for every token of every line in view would hold up each result for
// tens of milliseconds. The pane's font is monospaced, so the columns on the
// screen follow from the scroll position and the width of a character.
import { RangeSetBuilder, StateEffect } from '@codemirror/state';
import { Decoration, ViewPlugin } from '@codemirror/view';

import { msdLineSpans } from './file-classes.js';

const classMarks = new Map();
function markOf(name) {
    if (!classMarks.has(name)) classMarks.set(name, Decoration.mark({ class: `qb-${name}` }));
    return classMarks.get(name);
}

// Rows (wrapped) or characters (not) coloured past each edge of the screen,
// and the bytes read before a part's start: an MML token is a few bytes long.
const MARGIN_ROWS = 3;
const MARGIN_CHARS = 40;
const LOOK_BEHIND = 64;

/** The document ranges on the screen, a range a line, with a margin. */
function rangesOnScreen(view) {
    const scroller = view.scrollDOM;
    const top = scroller.scrollTop - view.documentPadding.top;
    const bottom = top + scroller.clientHeight;
    const charWidth = view.defaultCharacterWidth;
    const rowHeight = view.defaultLineHeight;
    const perRow = Math.max(1, Math.floor(view.contentDOM.clientWidth / charWidth));
    const firstColumn = Math.max(0, Math.floor(scroller.scrollLeft / charWidth) - MARGIN_CHARS);
    const columns = Math.ceil(scroller.clientWidth / charWidth) + 2 * MARGIN_CHARS;
    const ranges = [];
    for (const block of view.viewportLineBlocks) {
        const margin = MARGIN_ROWS * rowHeight;
        if (block.bottom < top - margin || block.top > bottom + margin) continue;
        let from = block.from;
        let to = block.to;
        if (view.lineWrapping) {
            const firstRow = Math.max(0, Math.floor((top - block.top) / rowHeight) - MARGIN_ROWS);
            const lastRow = Math.ceil((bottom - block.top) / rowHeight) + MARGIN_ROWS;
            from = Math.min(block.to, block.from + firstRow * perRow);
            to = Math.min(block.to, block.from + lastRow * perRow);
        } else {
            from = Math.min(block.to, block.from + firstColumn);
            to = Math.min(block.to, from + columns);
        }
        ranges.push([from, to]);
    }
    return ranges;
}

function coloursOf(view, ranges) {
    const builder = new RangeSetBuilder();
    const doc = view.state.doc;
    for (const [from, to] of ranges) {
        if (to > doc.length) break;
        const line = doc.lineAt(from);
        const spans = msdLineSpans(line.text, Math.max(0, from - line.from - LOOK_BEHIND), to - line.from + LOOK_BEHIND);
        for (const [spanFrom, spanTo, name] of spans) {
            const markFrom = Math.max(line.from + spanFrom, from);
            const markTo = Math.min(line.from + spanTo, to);
            if (markTo > markFrom) builder.add(markFrom, markTo, markOf(name));
        }
    }
    return builder.finish();
}

const recoloured = StateEffect.define();

const sameRanges = (left, right) => left && left.length === right.length &&
    left.every(([from, to], index) => from === right[index][0] && to === right[index][1]);

/** Colours the MSD file's lines on the screen with the score's classes. */
export const msdColours = ViewPlugin.fromClass(class {
    constructor(view) {
        this.view = view;
        this.ranges = null;
        this.asked = false;
        this.decorations = Decoration.none;
        this.scrolled = () => this.askForRanges();
        view.scrollDOM.addEventListener('scroll', this.scrolled, { passive: true });
        this.askForRanges();
    }

    // Read where the screen stands with the editor's own measure, then
    // colour in an update of its own.
    askForRanges() {
        if (this.asked) return;
        this.asked = true;
        this.view.requestMeasure({
            read: (view) => rangesOnScreen(view),
            write: (ranges, view) => {
                this.asked = false;
                if (sameRanges(this.ranges, ranges)) return;
                this.ranges = ranges;
                queueMicrotask(() => view.dispatch({ effects: recoloured.of(ranges) }));
            },
        });
    }

    update(update) {
        const effect = update.transactions.flatMap((transaction) => transaction.effects)
            .find((candidate) => candidate.is(recoloured));
        if (effect) {
            this.decorations = coloursOf(update.view, effect.value);
        } else if (update.docChanged) {
            this.decorations = this.decorations.map(update.changes);
        }
        if (update.docChanged || update.viewportChanged || update.geometryChanged) {
            if (update.docChanged) this.ranges = null;
            this.askForRanges();
        }
    }

    destroy() {
        this.view.scrollDOM.removeEventListener('scroll', this.scrolled);
    }
}, { decorations: (plugin) => plugin.decorations });
