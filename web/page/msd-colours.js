// The colours of the MSD pane, drawn for the part of each line on the screen
// only: its channel lines run to many kilobytes, a token a byte or two, and
// a span for every token of every line in view would hold up each result for
// tens of milliseconds. Where lines run on, the pane's font is monospaced,
// so the columns on the screen follow from the scroll position and the
// width of a character.
import { RangeSetBuilder, StateEffect } from '@codemirror/state';
import { Decoration, ViewPlugin } from '@codemirror/view';

import { msdLineSpans } from './file-classes.js';

const classMarks = new Map();
function markOf(name) {
    if (!classMarks.has(name)) classMarks.set(name, Decoration.mark({ class: `qb-${name}` }));
    return classMarks.get(name);
}

// Rows and characters coloured past each edge of the screen,
// and the bytes read before a part's start: an MML token is a few bytes long.
const MARGIN_ROWS = 3;
const MARGIN_CHARS = 40;
const LOOK_BEHIND = 64;

/** The document ranges on the screen, a range a line, with a margin (read in a measure). */
function rangesOnScreen(view) {
    const scroller = view.scrollDOM;
    const charWidth = view.defaultCharacterWidth;
    const perRow = Math.max(1, Math.floor(view.contentDOM.clientWidth / charWidth));
    const ranges = [];
    if (view.lineWrapping) {
        // Wrapped, a row breaks where the browser finds room: the places at
        // the screen's corners are asked of the editor.
        const box = scroller.getBoundingClientRect();
        const content = view.contentDOM.getBoundingClientRect();
        const top = Math.max(box.top, content.top) + 1;
        const bottom = Math.min(box.bottom, content.bottom) - 1;
        if (bottom <= top) return ranges;
        const doc = view.state.doc;
        const extra = MARGIN_ROWS * perRow;
        const from = Math.max(0, view.posAtCoords({ x: content.left + 1, y: top }, false) - extra);
        const to = Math.min(doc.length, view.posAtCoords({ x: content.right - 1, y: bottom }, false) + extra);
        for (let line = doc.lineAt(from); ; line = doc.line(line.number + 1)) {
            ranges.push([Math.max(line.from, from), Math.min(line.to, to)]);
            if (line.to >= to || line.number === doc.lines) break;
        }
        return ranges;
    }
    const top = scroller.scrollTop - view.documentPadding.top;
    const bottom = top + scroller.clientHeight;
    const margin = MARGIN_ROWS * view.defaultLineHeight;
    const firstColumn = Math.max(0, Math.floor(scroller.scrollLeft / charWidth) - MARGIN_CHARS);
    const columns = Math.ceil(scroller.clientWidth / charWidth) + 2 * MARGIN_CHARS;
    for (const block of view.viewportLineBlocks) {
        if (block.bottom < top - margin || block.top > bottom + margin) continue;
        const from = Math.min(block.to, block.from + firstColumn);
        ranges.push([from, Math.min(block.to, from + columns)]);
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
