// The page's three editors: the score and the custom MML file, coloured and
// with the conversion's changes underlined, and the MSD file, read-only and
// coloured, whose bytes can be marked where a score selection went.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { bracketMatching, syntaxHighlighting } from '@codemirror/language';
import { forEachDiagnostic, lintGutter, lintKeymap, setDiagnostics } from '@codemirror/lint';
import { highlightSelectionMatches, searchKeymap } from '@codemirror/search';
import { Annotation, Compartment, EditorState, StateEffect, StateField } from '@codemirror/state';
import {
    Decoration, EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter,
    highlightSpecialChars, keymap, lineNumbers,
} from '@codemirror/view';

import { mmlHighlighter } from './mml-language.js';

// Whether the user may edit: not while a file is still being put in.
const editable = new Compartment();
// The matches of the selection lit up: for the user's selections only, not
// for one the page makes (such as the score text an MSD byte came from).
const matches = new Compartment();
const matchesShown = highlightSelectionMatches();
const matchesFollowUser = EditorState.transactionExtender.of((transaction) => {
    if (!transaction.selection || matches.get(transaction.startState) === matchesShown) return null;
    return transaction.annotation(fromPage) ? null : { effects: matches.reconfigure(matchesShown) };
});

/** Marks a change the page made itself, not the user. */
export const fromPage = Annotation.define();

// Marked ranges, each kind with its class: `origin`, the MSD bytes a score
// selection became; `run`, the score bytes an MSD byte came from; `chosen`,
// the MSD bytes chosen.
function marksOf(kind) {
    const set = StateEffect.define();
    const decoration = Decoration.mark({ class: `qb-${kind}` });
    const field = StateField.define({
        create: () => Decoration.none,
        update(marks, transaction) {
            let updated = marks.map(transaction.changes);
            for (const effect of transaction.effects) {
                if (effect.is(set)) {
                    updated = Decoration.set(effect.value.filter((range) => range.to > range.from)
                        .map((range) => decoration.range(range.from, range.to)), true);
                }
            }
            return updated;
        },
        provide: (marked) => EditorView.decorations.from(marked),
    });
    return { set, field };
}
const marks = { origin: marksOf('origin'), run: marksOf('run'), chosen: marksOf('chosen') };

// The editors whose next scroll into view is the page's own: it scrolls the
// editor's scroller alone, never the window.
const pageScrolls = new WeakSet();

/**
 * Lets the editor library scroll its own scroller to a place as it does, and
 * puts the window back where it was before it is drawn again.
 */
function keepWindow() {
    const { scrollX, scrollY } = window;
    queueMicrotask(() => {
        if (window.scrollX !== scrollX || window.scrollY !== scrollY) {
            window.scrollTo({ left: scrollX, top: scrollY, behavior: 'instant' });
        }
    });
    return false;
}

/**
 * An editor in `parent`; its content element gets `attributes` (its id and
 * labels), and its lines end at `lineSeparator`; `lineNumbered` puts the
 * line numbers in a gutter; `language` colours it (or `colours`, an extension
 * of its own); `wrapped` wraps its long
 * lines; with `windowStill` nothing it does scrolls the window (a read-only
 * pane, whose keys and clicks only move in it). `onChange(view)` hears the
 * user's edits, `onSelect(view)` every move of the selection or the cursor,
 * `onViewport(view)` every change of the lines drawn.
 */
export function makeEditor(parent, {
    attributes, readOnly = false, language = null, colours = null, wrapped = false, windowStill = false, lineNumbered = true,
    lineSeparator = '\n', onChange, onSelect, onViewport,
}) {
    const extensions = [
        // Lines end there only: a lone CR is an ordinary byte of its line, as
        // the converter reads it.
        EditorState.lineSeparator.of(lineSeparator),
        lineNumbered ? [lineNumbers(), highlightActiveLineGutter()] : [],
        highlightSpecialChars(),
        // The selection drawn, the line and the matches of the selection lit up
        // where the user writes; the read-only pane shows the browser's own.
        readOnly ? [] : [drawSelection(), highlightActiveLine(), matches.of(matchesShown), matchesFollowUser],
        keymap.of([...defaultKeymap, ...searchKeymap, ...lintKeymap, ...(readOnly ? [] : historyKeymap)]),
        // The content is the editor's one stop of the keyboard, said so in
        // so many words for the tools that look for what takes the focus.
        EditorView.contentAttributes.of({ tabindex: '0', ...attributes }),
        Object.values(marks).map((kind) => kind.field),
        wrapped ? EditorView.lineWrapping : [],
        EditorView.scrollHandler.of((view) => {
            if (!windowStill && !pageScrolls.has(view)) return false;
            pageScrolls.delete(view);
            return keepWindow();
        }),
        EditorView.updateListener.of((update) => {
            if (update.docChanged && onChange &&
                update.transactions.some((transaction) => !transaction.annotation(fromPage))) {
                onChange(update.view);
            }
            // Drawn from the listener itself, the view is not updated yet.
            if (update.viewportChanged && onViewport) queueMicrotask(() => onViewport(update.view));
            if (update.selectionSet && onSelect &&
                update.transactions.some((transaction) => !transaction.annotation(fromPage))) {
                onSelect(update.view);
            }
        }),
    ];
    if (readOnly) {
        extensions.push(EditorState.readOnly.of(true));
    } else {
        extensions.push(history(), lintGutter(), bracketMatching(), editable.of([]));
    }
    if (language) extensions.push(language, syntaxHighlighting(mmlHighlighter));
    if (colours) extensions.push(colours);
    return new EditorView({ parent, state: EditorState.create({ doc: '', extensions }) });
}

/**
 * Puts `text` in the editor as the page's own change, not an edit of the
 * user's: only what differs from the text it has, so the lines that stay are
 * neither drawn nor laid out again. `keepSelection` keeps the cursor where it
 * was (mapped through the change), else it goes to the start.
 */
export function setText(view, text, keepSelection = false) {
    // Compared as the document counts: a line end is one position.
    const lineBreak = view.state.lineBreak;
    const next = lineBreak === '\n' ? text : text.split(lineBreak).join('\n');
    const old = view.state.doc.toString();
    if (old === next) return;
    const shorter = Math.min(old.length, next.length);
    let start = 0;
    while (start < shorter && old.charCodeAt(start) === next.charCodeAt(start)) ++start;
    let end = 0;
    while (end < shorter - start &&
        old.charCodeAt(old.length - 1 - end) === next.charCodeAt(next.length - 1 - end)) {
        ++end;
    }
    const insert = next.slice(start, next.length - end);
    view.dispatch({
        changes: { from: start, to: old.length - end, insert: lineBreak === '\n' ? insert : insert.split('\n').join(lineBreak) },
        selection: keepSelection ? undefined : { anchor: 0 },
        annotations: fromPage.of(true),
    });
}

/** Adds `text` at the end of the document, as the page's own change. */
export function appendText(view, text) {
    const end = view.state.doc.length;
    view.dispatch({ changes: { from: end, insert: text }, annotations: fromPage.of(true) });
}

/** Lets the user edit the document, or not. */
export function setEditable(view, yes) {
    view.dispatch({
        effects: editable.reconfigure(yes ? [] : [EditorState.readOnly.of(true), EditorView.editable.of(false)]),
        annotations: fromPage.of(true),
    });
}

// The kinds of marks each editor has, which a new result clears.
const withMarks = new WeakMap();

function markedKinds(view) {
    if (!withMarks.has(view)) withMarks.set(view, new Set());
    return withMarks.get(view);
}

function sameDiagnostic(left, right) {
    return left.from === right.from && left.to === right.to && left.severity === right.severity &&
        left.message === right.message && left.key === right.key;
}

/**
 * Underlines `diagnostics` ({ from, to, severity, message, renderMessage,
 * key }) and, with `clearMarks` (a new result), clears the marked ranges, in
 * one update: each update of an editor makes the browser lay out what
 * changed before it, since the editor reads the document's selection.
 * Underlines equal to those there (by place, message and `key`) are left as
 * they are.
 */
export function showDiagnostics(view, diagnostics, clearMarks = true) {
    const shown = [];
    forEachDiagnostic(view.state, (diagnostic, from, to) => shown.push({ ...diagnostic, from, to }));
    const sorted = [...diagnostics].sort((left, right) => left.from - right.from || left.to - right.to);
    shown.sort((left, right) => left.from - right.from || left.to - right.to);
    const same = shown.length === sorted.length && sorted.every((diagnostic, index) => sameDiagnostic(diagnostic, shown[index]));
    const effects = clearMarks ? [...markedKinds(view)].map((kind) => marks[kind].set.of([])) : [];
    if (clearMarks) withMarks.delete(view);
    if (same) {
        if (effects.length) view.dispatch({ effects, annotations: fromPage.of(true) });
        return;
    }
    const update = setDiagnostics(view.state, diagnostics);
    view.dispatch({
        ...update,
        effects: [].concat(update.effects || [], effects),
        annotations: fromPage.of(true),
    });
}

/**
 * Marks the ranges ({ from, to }) with the marks of `kind`, in place of those
 * it had; `scrollTo` brings the first into the editor's view (the window
 * stays where it is).
 */
export function markRanges(view, ranges, scrollTo = false, kind = 'origin') {
    const kinds = markedKinds(view);
    if (!ranges.length && !kinds.has(kind)) return;
    if (ranges.length) kinds.add(kind);
    else kinds.delete(kind);
    const scroll = scrollTo && ranges.length;
    if (scroll) pageScrolls.add(view);
    view.dispatch({
        effects: [marks[kind].set.of(ranges), ...(scroll ? [EditorView.scrollIntoView(ranges[0].from, { y: 'center' })] : [])],
        annotations: fromPage.of(true),
    });
}

/**
 * Selects `from` to `to` and scrolls the editor to it, as the page's own
 * move: the matches of the selection are not lit up, and the window does
 * not scroll (`focus` gives the editor the focus without scrolling).
 */
export function selectRange(view, from, to, focus = true) {
    pageScrolls.add(view);
    view.dispatch({
        selection: { anchor: from, head: to },
        effects: [matches.reconfigure([]), EditorView.scrollIntoView(from, { y: 'center' })],
        annotations: fromPage.of(true),
    });
    // The editor's own focus puts the selection in the DOM, without scrolling.
    if (focus) view.focus();
}

/** Puts the cursor at the head of the selection, as the page's own move: no selection is left lit. */
export function collapseSelection(view) {
    const { head, empty } = view.state.selection.main;
    if (empty) return;
    view.dispatch({ selection: { anchor: head }, annotations: fromPage.of(true) });
}

/** Scrolls the editor's own scroller so that `position` stands at its top (`y` "start") or middle. */
export function scrollEditorTo(view, position, y = 'start') {
    pageScrolls.add(view);
    view.dispatch({ effects: EditorView.scrollIntoView(position, { y, yMargin: 4 }), annotations: fromPage.of(true) });
}
