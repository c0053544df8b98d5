// The page: keeps the score and the custom MML file as bytes, sends a job to
// the conversion worker on every change and shows what comes back, the
// changes underlined in the editors.
import {
    appendText, collapseSelection, fromPage, markRanges, makeEditor, scrollEditorTo, selectRange, setEditable, setText,
    showDiagnostics as underline,
} from './editors.js';
import { exampleScores } from './example.js';
import { chosenFixes, keepsMusic, plainShown, previewLine } from './fixpreview.js';
import { customLanguage, mmlLanguage } from './mml-language.js';
import { msdColours } from './msd-colours.js';
import { lineStarts, placeOf, positionOf, positionOfOffset } from './positions.js';
import { lineSpans } from './score-classes.js';
import { belowDesk, revealInWindow } from './reveal.js';
import { startWorker } from './startworker.js';
import { makeTiming } from './timing.js';

const DEFAULT_SCORE_NAME = 'score.3mle';
const DEFAULT_CUSTOM_NAME = 'custom.txt';
// Typing waits this long for the next key before converting.
const TYPING_DELAY_MS = 200;
// The editors draw only the lines in view, so a score of any size is edited
// whole. The MSD file's content lines are one line each, megabytes long, and
// a line is laid out whole: the MSD file and the console show their first
// bytes; the conversion and the download always have every byte.
const SHOWN_LIMIT = 64 * 1024;
// Diagnostics are listed this many at a time, and this many underlined.
const LISTED_BATCH = 100;
const MARKED_LIMIT = 5000;
// The encoding is guessed from this many bytes at the start.
const GUESS_LIMIT = 1 << 20;

const $ = (id) => document.getElementById(id);
const ui = {
    scoreFile: $('score-file'), scoreSource: $('score-source'),
    scoreNote: $('score-note'), scoreClear: $('score-clear'),
    customFile: $('custom-file'), customSource: $('custom-source'),
    customClear: $('custom-clear'), customPanel: $('custom-panel'),
    ft: $('opt-ft'), ri: $('opt-ri'), rc: $('opt-rc'), v: $('opt-v'), ac: $('opt-ac'),
    status: $('status'), statusMeaning: $('status-meaning'), command: $('command'),
    download: $('download'), announce: $('announce'),
    summary: $('diagnostic-summary'), counts: $('diagnostic-counts'),
    diagnostics: $('diagnostics'), diagnosticsMore: $('diagnostics-more'),
    msdMore: $('msd-more'), msdOrigin: $('msd-origin'), msdPlace: $('msd-place'), msdGoto: $('msd-goto'), msdGotoForm: $('msd-goto-form'),
    fixAll: $('fix-all'), fixAllNote: $('fix-all-note'), console: $('console'), consoleMore: $('console-more'),
    fixConfirm: $('fix-confirm'), fixPreview: $('fix-preview'), fixApply: $('fix-apply'), fixCancel: $('fix-cancel'),
    fixKeep: $('fix-keep'), fixKeepGroup: $('fix-keep-group'), fixKeepList: $('fix-keep-list'),
    fixPlain: $('fix-plain'), fixPlainGroup: $('fix-plain-group'),
    scoreStart: $('score-start'),
    channelMap: $('channel-map'), unplayed: $('unplayed-sections'),
};

/**
 * A file as the converter reads it: its bytes, its name, and the text
 * encoding the page shows it in. `typed` is true once the text in the editor
 * is the source, then the bytes are that text in UTF-8.
 */
let documentCount = 0;

function makeDocument(bytes, name, typed) {
    documentCount += 1;
    return { id: documentCount, bytes, name, typed, encoding: typed ? 'utf-8' : guessEncoding(bytes) };
}

const state = {
    score: makeDocument(new Uint8Array(0), DEFAULT_SCORE_NAME, true),
    custom: null,
    lastResult: null,
    // The diagnostics to underline, by editor, with the document they are about.
    marked: null,
    // What the list of diagnostics shows, to know a list the same as before.
    listedKey: null,
    // The documents of the result shown: the score, the custom MML file and
    // the MSD file ({ bytes, encoding }).
    shown: null,
    // How many scores were opened (a file, an example, a new empty score); typing makes none.
    opened: 0,
};

// The score's time, made once the editors are.
let timing = null;
// The editors; each content element keeps the id the text areas had.
const editors = {
    score: makeEditor($('score-editor'), {
        attributes: { id: 'score', 'aria-labelledby': 'score-label', 'aria-describedby': 'score-hint score-note' },
        language: mmlLanguage,
        onChange: scoreEdited,
        onViewport: drawMarks,
        onSelect: (view) => {
            sourceSelected(view);
            timing?.cursorMoved();
        },
    }),
    custom: makeEditor($('custom-editor'), {
        attributes: { id: 'custom-text', 'aria-labelledby': 'custom-label', 'aria-describedby': 'custom-hint' },
        language: customLanguage,
        onChange: customEdited,
        onViewport: drawMarks,
        onSelect: sourceSelected,
    }),
    msd: makeEditor($('msd-editor'), {
        attributes: { id: 'msd', 'aria-labelledby': 'msd-title', 'aria-describedby': 'msd-hint' },
        readOnly: true,
        colours: msdColours,
        // A channel's content is one line, often of many hundred bytes: it
        // wraps, so that every byte of it can be seen and chosen.
        wrapped: true,
        windowStill: true,
        // The MSD file's line ends: every line feed in it is written as CR LF.
        lineSeparator: '\r\n',
        // #msd-place tells the cursor's line and column in bytes instead: a
        // gutter would cost every result a few milliseconds more.
        lineNumbered: false,
        onSelect: msdMoved,
    }),
};
timing = makeTiming({
    lookUp: (message) => lookUp(message),
    shownScore: () => (state.shown && state.shown.score === state.score ? state.score : null),
    goToLine: (line) => {
        const doc = editors.score.state.doc;
        if (line <= doc.lines) selectRange(editors.score, doc.line(line).from, doc.line(line).to);
    },
    scoreView: () => editors.score,
    elements: {
        cursorTime: $('cursor-time'), beatsPerBar: $('beats-per-bar'), channelMap: $('channel-map'),
        driftNotes: $('drift-notes'),
    },
});
// For scripts and tests: the editors, the page's state, and where MSD bytes
// of the result shown came from ([{ line, col }] to origins, as #msd-origin
// is told them).
window.quillbeat = {
    editors, state,
    originsAt: (places) => lookUp({ type: 'origin', places }).then((answer) => answer && answer.origins),
};

// Scores are often written in UTF-8, older ones in Shift_JIS; anything else
// is shown byte for character.
function guessEncoding(bytes) {
    const start = bytes.subarray(0, GUESS_LIMIT);
    for (const encoding of ['utf-8', 'shift_jis']) {
        try {
            // Streaming: a character cut at the end of the start is no fault.
            new TextDecoder(encoding, { fatal: true }).decode(start, { stream: true });
            return encoding;
        } catch (error) {
            // not this one
        }
    }
    return 'windows-1252';
}

function decode(bytes, encoding) {
    return new TextDecoder(encoding).decode(bytes);
}

/** The text of the first `limit` bytes, less a character cut at the end. */
function decodeStart(bytes, limit, encoding) {
    return new TextDecoder(encoding).decode(bytes.subarray(0, limit), { stream: bytes.length > limit });
}

function sizeText(size) {
    if (size < 1024) return `${size} bytes`;
    if (size < 1024 * 1024) return `${(size / 1024).toFixed(1)} KB`;
    return `${(size / 1048576).toFixed(1)} MB`;
}

// The editors show CR LF line ends as LF; a lone CR stays in its line.
function asEditorText(text) {
    return text.replace(/\r\n/g, '\n');
}

function encodingNote(documentState) {
    if (documentState.typed) return 'typed, converted as UTF-8';
    const names = { 'utf-8': 'UTF-8', shift_jis: 'Shift_JIS', 'windows-1252': 'Windows-1252' };
    return `${documentState.name}, ${sizeText(documentState.bytes.length)}, shown as ` +
        names[documentState.encoding];
}

function showScoreSource() {
    const score = state.score;
    // An empty score offers the examples to start from.
    ui.scoreStart.hidden = score.bytes.length > 0;
    ui.scoreSource.textContent = `(${encodingNote(score)})`;
    if (!score.typed && score.encoding !== 'utf-8') {
        ui.scoreNote.textContent =
            'The file is converted as it is on disk; once you edit it here, it is converted as UTF-8.';
    } else {
        ui.scoreNote.textContent = '';
    }
}

function showCustomSource() {
    const custom = state.custom;
    ui.customSource.textContent = custom ? `(${encodingNote(custom)})` : '(none)';
    ui.customClear.disabled = !custom;
}

// ---- conversion, one job at a time in the worker ----

const worker = startWorker();
let timer = 0;
let scheduled = false;
let nextId = 1;
let running = null;
let waiting = false;
let doneCount = 0;

function currentJob() {
    const score = state.score;
    const custom = state.custom;
    return {
        id: nextId++,
        score: score.bytes.slice(),
        scoreName: score.name,
        custom: custom ? custom.bytes.slice() : null,
        customName: custom ? custom.name : '',
        ft: ui.ft.checked, ri: ui.ri.checked, rc: ui.rc.checked, v: ui.v.checked,
        w: true,
        ac: ui.ac.value,
        batch: LISTED_BATCH,
        marked: MARKED_LIMIT,
    };
}

function scheduleConversion(delay) {
    ui.status.dataset.busy = 'true';
    scheduled = true;
    clearTimeout(timer);
    timer = setTimeout(() => {
        scheduled = false;
        startConversion();
    }, delay);
}

function startConversion() {
    if (running) {
        waiting = true;
        return;
    }
    const job = currentJob();
    running = { id: job.id, started: performance.now(), score: state.score, custom: state.custom };
    const transfer = [job.score.buffer];
    if (job.custom) transfer.push(job.custom.buffer);
    worker.postMessage(job, transfer);
}

// data-done counts the conversions whose result the page shows for what is in
// it now: a result overtaken by a later change does not count.
worker.onmessage = (event) => {
    const result = event.data;
    if (pendingLookups.has(result.tag)) {
        pendingLookups.get(result.tag)(result.stale || result.failure ? null : result);
        pendingLookups.delete(result.tag);
        return;
    }
    if (result.type === 'more') {
        if (state.lastResult && result.id === state.lastResult.id) appendDiagnostics(result.diagnostics);
        return;
    }
    const job = running;
    running = null;
    if (waiting) {
        // The page changed while this ran: only the newest result is shown.
        waiting = false;
        startConversion();
        return;
    }
    if (result.failure) {
        showFailure(result.failure);
    } else {
        showResult(result, job);
    }
    ui.status.dataset.ms = (performance.now() - job.started).toFixed(2);
    ui.status.dataset.convertMs = (result.convertMs || 0).toFixed(2);
    // A change made while this ran may still wait for its typing delay.
    if (!scheduled) {
        doneCount += 1;
        ui.status.dataset.done = String(doneCount);
    }
    ui.status.dataset.busy = String(scheduled);
};

worker.onerror = (event) => {
    event.preventDefault();
    showFailure(event.message || 'the converter could not be loaded');
    running = null;
    ui.status.dataset.busy = String(scheduled);
};

// Lookups in the last result shown, answered by the worker in turn.
const pendingLookups = new Map();
let nextTag = 1;

/** Resolves to the worker's answer, or null when the result it was about is gone. */
function lookUp(message) {
    if (!state.lastResult) return Promise.resolve(null);
    const tag = nextTag++;
    return new Promise((resolve) => {
        pendingLookups.set(tag, resolve);
        worker.postMessage({ ...message, id: state.lastResult.id, tag });
    });
}

function showFailure(message) {
    ui.status.textContent = '-';
    ui.statusMeaning.textContent = `The converter failed: ${message}`;
    ui.download.disabled = true;
    state.lastResult = null;
}

// ---- showing a result ----

const STATUS_MEANINGS = {
    0: 'converted',
    1: 'a conversion step failed; see the console',
    2: 'the arguments were wrong',
};

function quoteArgument(arg) {
    return /^[\w.,@%+=:/-]+$/.test(arg) ? arg : `'${arg.replace(/'/g, `'\\''`)}'`;
}

// Shown as printed, CR bytes and the MSD file's last byte 26 included.
function showBytes(element, moreElement, bytes, encoding) {
    const text = decodeStart(bytes, SHOWN_LIMIT, encoding);
    if (element instanceof HTMLElement) element.textContent = text;
    else setText(element, text, true);
    moreElement.hidden = bytes.length <= SHOWN_LIMIT;
    moreElement.textContent = `Showing the first ${sizeText(SHOWN_LIMIT)} of ${sizeText(bytes.length)}.`;
}

function showResult(result, job) {
    state.lastResult = result;
    // The editors first: each of their updates reads the DOM selection, which
    // makes the browser lay out whatever changed before it.
    const encoding = state.score.encoding;
    state.shown = {
        score: job.score, custom: job.custom,
        msd: { bytes: result.msd || new Uint8Array(0), encoding },
    };
    markDiagnostics(result, job);
    // The run of the MSD byte chosen went with the result it was of.
    runShownIn = null;
    // The largest change of the document last, laid out with the rest.
    markRanges(editors.msd, []);
    showBytes(editors.msd, ui.msdMore, state.shown.msd.bytes, encoding);
    showFirstChannel();
    ui.msdOrigin.textContent = '-';
    ui.msdPlace.textContent = 'The byte at the cursor';

    ui.status.textContent = String(result.status);
    ui.statusMeaning.textContent = STATUS_MEANINGS[result.status] || '';
    ui.command.textContent = ['quillbeat', ...result.args.filter((arg) => arg !== '-w')]
        .map(quoteArgument).join(' ');

    // An empty page has nothing of the user's to download.
    const empty = job.score.bytes.length === 0;
    ui.download.disabled = !result.msd || empty;
    ui.download.textContent = empty ? 'No score yet: nothing to download'
        : result.msd ? `Download ${result.outputName}` : 'No MSD file written';

    showBytes(ui.console, ui.consoleMore, result.console, encoding);
    showDiagnostics(result);
    closeFixPreview();
    showFixable(result);
    showChannelMap(result);
    timing.showResult(() => state.lastResult === result);
    ui.announce.textContent = `Exit status ${result.status}, ` +
        `${result.diagnosticCount} change${result.diagnosticCount === 1 ? '' : 's'} listed.`;
}

// The MSD file of a score just opened shows its first channel's content,
// past the header and the channel definitions; after an edit it stays where
// the user left it.
let channelShownFor = -1;

function showFirstChannel() {
    const view = editors.msd;
    if (channelShownFor === state.opened) return;
    const doc = view.state.doc;
    for (let number = 1; number <= Math.min(doc.lines, 200); ++number) {
        const line = doc.line(number);
        if (/^CH\d+=/.test(line.text)) {
            scrollEditorTo(view, line.from);
            channelShownFor = state.opened;
            return;
        }
    }
}

function showDiagnostics(result) {
    // The same list as shown is left as it is.
    const first = result.diagnostics.slice(0, LISTED_BATCH);
    const key = [result.summary, ...first.map((diagnostic) => diagnostic.rendered)].join('\0');
    if (key === state.listedKey && ui.diagnostics.childElementCount === first.length) return;
    state.listedKey = key;
    ui.summary.textContent = result.summary.trimEnd() || 'No changes.';
    const counts = document.createDocumentFragment();
    for (const [kind, count] of result.kindCounts) {
        const item = document.createElement('li');
        item.dataset.kind = kind;
        item.textContent = `${kind}: ${count}`;
        counts.append(item);
    }
    ui.counts.replaceChildren(counts);
    ui.diagnostics.replaceChildren();
    appendDiagnostics(result.diagnostics.slice(0, LISTED_BATCH));
}

/**
 * Underlines the first diagnostics in their editors, with the message on
 * hover and a marker in the gutter: those of the lines in view and around,
 * again as the view moves, while the editor shows what was converted (after
 * an edit, the underlines move along with the text until the next result).
 */
function markDiagnostics(result, job) {
    const score = [];
    const custom = [];
    // A diagnostic's place, as the worker sends it: { custom (in the custom
    // MML file), line, col, length in bytes (0: the rest of the line), error }.
    result.places.forEach(({ custom: inCustom, line, col, length, error }, index) => {
        if (line === 0) return;
        (inCustom ? custom : score).push({ index, line, col, length, error });
    });
    state.marked = new Map([
        [editors.score, { documentState: job.score, places: score, window: null }],
        [editors.custom, { documentState: job.custom, places: custom, window: null }],
    ]);
    drawMarks(editors.score);
    drawMarks(editors.custom);
}

// Lines around the view whose diagnostics are underlined too.
const MARKED_MARGIN = 60;

function drawMarks(view) {
    const marked = state.marked && state.marked.get(view);
    // A file still being put in is underlined once it is all there.
    if (!marked || loading.has(view)) return;
    const current = view === editors.score ? state.score : state.custom;
    if (marked.documentState !== current) return;
    const doc = view.state.doc;
    const first = doc.lineAt(view.viewport.from).number;
    const last = doc.lineAt(view.viewport.to).number;
    if (marked.window && marked.window[0] <= first && last <= marked.window[1]) return;
    // Drawn for a new result (or a file now all there), the marks of the last one go.
    const fresh = !marked.window;
    marked.window = [first - MARKED_MARGIN, last + MARKED_MARGIN];
    const listed = state.lastResult.diagnostics;
    const marks = [];
    for (const place of current ? marked.places : []) {
        if (place.line < marked.window[0] || place.line > marked.window[1]) continue;
        const from = positionOf(doc, current, place.line, place.col);
        const to = place.length === 0 ? doc.lineAt(from).to
            : positionOf(doc, current, place.line, place.col + place.length);
        const diagnostic = listed[place.index];
        marks.push({
            from, to: Math.max(to, Math.min(from + 1, doc.length)),
            severity: place.error ? 'error' : 'warning',
            source: diagnostic ? diagnostic.kind : undefined,
            message: diagnostic ? messageOf(diagnostic) : `Change ${place.index + 1}`,
            renderMessage: () => messageWithFixes(place, view === editors.score ? current : null),
            // The same underline again only for the same diagnostic of the same text.
            key: `${place.index} ${current.id}`,
        });
    }
    underline(view, marks, fresh);
}

function messageOf(diagnostic) {
    return `${diagnostic.text} [${diagnostic.kind}]`;
}

// ---- proven fixes ----

/**
 * A diagnostic's message on hover (asked of the worker past the ones listed)
 * and, for the score's, below it the fixes the conversion proves for it,
 * asked for when it is shown.
 */
function messageWithFixes(place, scoreState) {
    const box = document.createElement('div');
    box.className = 'qb-message';
    const result = state.lastResult;
    const text = document.createElement('div');
    box.append(text);
    const listed = result && result.diagnostics[place.index];
    if (listed) {
        text.textContent = messageOf(listed);
    } else {
        text.textContent = '…';
        lookUp({ type: 'diagnostic', index: place.index }).then((answer) => {
            text.textContent = answer && answer.diagnostic ? messageOf(answer.diagnostic) : 'The score changed since.';
        });
    }
    if (!result || !scoreState || !state.shown || state.shown.score !== scoreState || scoreState !== state.score) {
        return box;
    }
    const fixes = document.createElement('div');
    fixes.className = 'qb-fixes';
    if (!result.msd) {
        // A fix is proven on the MSD file, and this conversion wrote none.
        fixes.textContent = 'No fix: the conversion stopped here and wrote no MSD file.';
        box.append(fixes);
        return box;
    }
    fixes.textContent = 'Looking for a proven fix…';
    box.append(fixes);
    const from = lineStarts(scoreState)[place.line - 1] + place.col - 1;
    lookUp({ type: 'fixes', which: 'in', from, to: from + place.length }).then((answer) => {
        const own = answer ? answer.fixes.filter((fix) => fix.diagnostic === place.index) : [];
        fixes.replaceChildren();
        if (!own.length) {
            fixes.textContent = 'No fix: writing it otherwise would change the MSD file.';
            return;
        }
        for (const fix of own) {
            const button = document.createElement('button');
            button.type = 'button';
            button.className = 'qb-fix';
            button.textContent = fix.title;
            button.addEventListener('click', () => applyFixes([fix]));
            fixes.append(button);
        }
    });
    return box;
}

/**
 * Makes `fixes` (byte edits of the score last converted, sorted, apart) in
 * the score's bytes and in its editor, which keeps the file's line ends and
 * encoding; then converts again.
 */
function applyFixes(fixes) {
    const documentState = state.score;
    if (!state.shown || state.shown.score !== documentState || !fixes.length) return false;
    const bytes = documentState.bytes;
    const pieces = [];
    let kept = 0;
    const doc = editors.score.state.doc;
    const changes = [];
    for (const fix of fixes) {
        pieces.push(bytes.subarray(kept, fix.offset), fix.text);
        kept = fix.offset + fix.length;
        changes.push({
            from: positionOfOffset(doc, documentState, fix.offset),
            to: positionOfOffset(doc, documentState, fix.offset + fix.length),
            insert: decode(fix.text, documentState.encoding),
        });
    }
    pieces.push(bytes.subarray(kept));
    const edited = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
    let offset = 0;
    for (const piece of pieces) {
        edited.set(piece, offset);
        offset += piece.length;
    }
    editors.score.dispatch({ changes, annotations: fromPage.of(true), userEvent: 'input.fix' });
    state.score = { ...makeDocument(edited, documentState.name, documentState.typed), encoding: documentState.encoding };
    showScoreSource();
    scheduleConversion(0);
    return true;
}

// Fix all: shows the edits (before and after) to apply or cancel. Without an
// MSD file or a change in the score there is nothing to fix; for a score of
// a usual size the proven fixes are asked for once the result is shown, and
// the button is enabled only when there is one. Proving every fix of a large
// score takes the converter a while: there they are asked for on a click.
const FIXES_AHEAD_LIMIT = 256 * 1024;
const FIXES_AHEAD_PLACES = 500;
// The fixes that keep the music are proven one by one, a conversion each:
// ahead of a click only for a score up to this size.
const KEEPING_AHEAD_LIMIT = 64 * 1024;
let fixable = null;
// What the last Apply made, told until the result of its edits is shown.
let lastMade = '';

/**
 * The proven fixes of `result`: { plain, keeping } (see fixpreview.js), each
 * asked for once; without `keepingToo` the keeping ones may stay null.
 */
async function fixesOf(result, keepingToo = true) {
    if (!fixable || fixable.result !== result) {
        const plain = await lookUp({ type: 'fixes', which: 'all' });
        if (!plain || state.lastResult !== result) return null;
        fixable = { result, plain: plain.fixes, keeping: null };
    }
    if (keepingToo && !fixable.keeping) {
        const keeping = await lookUp({ type: 'fixes', which: 'keep-length' });
        if (!keeping || state.lastResult !== result) return null;
        fixable.keeping = keeping.fixes.filter(keepsMusic);
    }
    return fixable;
}

function fixCount(count) {
    return `${count} fix${count === 1 ? '' : 'es'}`;
}

function showNoFix(made = '') {
    ui.fixAll.disabled = true;
    ui.fixAllNote.textContent = made ? `${made} No change left has a proven fix.` : 'No change has a proven fix.';
}

async function showFixable(result) {
    fixable = null;
    const made = lastMade;
    lastMade = '';
    ui.fixAll.disabled = true;
    ui.fixAllNote.textContent = made;
    const places = state.marked.get(editors.score).places.length;
    if (!result.msd || !places) return;
    if (state.score.bytes.length > FIXES_AHEAD_LIMIT || places > FIXES_AHEAD_PLACES) {
        ui.fixAll.disabled = false;
        return;
    }
    const fixes = await fixesOf(result, state.score.bytes.length <= KEEPING_AHEAD_LIMIT);
    if (!fixes) return;
    // Keeping fixes not asked for yet may be there: the click asks.
    if (fixes.plain.length || !fixes.keeping || fixes.keeping.length) ui.fixAll.disabled = false;
    else showNoFix(made);
}

function closeFixPreview() {
    ui.fixConfirm.hidden = true;
    ui.fixPreview.replaceChildren();
    ui.fixKeepList.replaceChildren();
}

// A fix on one line of the list: its place, its title, and its line with
// the text taken out and put in.
function previewItem(fix, documentState, starts) {
    const item = document.createElement('li');
    const shown = previewLine(documentState.bytes, starts, fix, (bytes) => decode(bytes, documentState.encoding));
    const place = document.createElement('span');
    place.className = 'place';
    place.textContent = `${documentState.name}:${shown.line}:${shown.col}`;
    const title = document.createElement('span');
    title.className = 'title';
    title.textContent = fix.title;
    const line = document.createElement('code');
    line.className = 'line';
    const before = document.createElement('del');
    before.textContent = shown.removed;
    const after = document.createElement('ins');
    after.textContent = shown.inserted;
    line.append(shown.before, before, after, shown.after);
    item.append(place, ' ', title, line);
    return item;
}

/** The edits Fix all makes with the groups chosen now. */
function fixesChosen() {
    if (!fixable || fixable.result !== state.lastResult) return [];
    return chosenFixes(fixable.keeping, fixable.plain, { keep: ui.fixKeep.checked, plainChosen: ui.fixPlain.checked });
}

/** Lists both groups' edits, and tells how many the choice makes. */
function showFixGroups() {
    const documentState = state.score;
    const starts = lineStarts(documentState);
    const { keeping, plain } = fixable;
    ui.fixKeepGroup.hidden = !keeping.length;
    ui.fixKeepList.replaceChildren(...keeping.map((fix) => previewItem(fix, documentState, starts)));
    const others = plainShown(keeping, plain, ui.fixKeep.checked);
    ui.fixPlainGroup.hidden = !others.length;
    ui.fixPreview.replaceChildren(...others.map((fix) => previewItem(fix, documentState, starts)));
    const count = fixesChosen().length;
    ui.fixApply.disabled = count === 0;
    ui.fixAllNote.textContent = `${fixCount(count)} to apply.`;
}

ui.fixAll.addEventListener('click', async () => {
    const result = state.lastResult;
    if (!result) return;
    ui.fixAll.disabled = true;
    ui.fixAllNote.textContent = 'Proving the fixes…';
    const fixes = await fixesOf(result);
    if (!fixes) {
        ui.fixAllNote.textContent = 'The score changed meanwhile; try again.';
        return;
    }
    if (!fixes.plain.length && !fixes.keeping.length) {
        showNoFix();
        return;
    }
    ui.fixAll.disabled = false;
    ui.fixKeep.checked = true;
    ui.fixPlain.checked = true;
    showFixGroups();
    ui.fixConfirm.hidden = false;
    ui.fixApply.focus({ preventScroll: true });
    keepApplyInView();
});

// Apply is in the window whenever it has the focus: Enter makes the edits
// the user can see it will.
function keepApplyInView() {
    ui.fixApply.scrollIntoView({ block: 'nearest', behavior: 'instant' });
}
ui.fixApply.addEventListener('focus', keepApplyInView);
ui.fixKeep.addEventListener('change', showFixGroups);
ui.fixPlain.addEventListener('change', showFixGroups);

ui.fixApply.addEventListener('click', () => {
    const fixes = fixesChosen();
    closeFixPreview();
    const made = applyFixes(fixes);
    ui.fixAll.disabled = true;
    ui.fixAllNote.textContent = made ? `${fixCount(fixes.length)} made.` : 'The score changed meanwhile; try again.';
    lastMade = made ? ui.fixAllNote.textContent : '';
    ui.announce.textContent = ui.fixAllNote.textContent;
});

function cancelFixes() {
    closeFixPreview();
    ui.fixAllNote.textContent = '';
    ui.fixAll.focus();
}

ui.fixCancel.addEventListener('click', cancelFixes);
ui.fixConfirm.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.preventDefault();
    cancelFixes();
});

// ---- where the MSD bytes came from ----

function originName(origin) {
    if (!origin) return 'generated';
    const name = origin.source === 'score' ? state.shown.score.name
        : origin.source === 'custom' ? state.shown.custom.name : '-ac';
    return `${name}:${origin.line}:${origin.col}`;
}

/**
 * The columns (from 1, the last one in) of the run of source text that an
 * MSD byte from `origin` came from: the place of the change the conversion
 * made there (a note joined with its ties, a volume written otherwise), else
 * the token of the line it stands in (a note, a command with its number).
 */
function runOf(origin, documentState) {
    const inCustom = origin.source === 'custom';
    for (const place of state.lastResult.places) {
        if (place.custom !== inCustom || place.line !== origin.line || place.length === 0) continue;
        const first = place.col;
        const last = first + place.length - 1;
        if (first <= origin.col && origin.col <= last) return { first, last };
    }
    const starts = lineStarts(documentState);
    const bytes = documentState.bytes;
    const start = starts[origin.line - 1];
    let end = origin.line < starts.length ? starts[origin.line] - 1 : bytes.length;
    if (end > start && bytes[end - 1] === 0x0d) end -= 1;
    // Columns are bytes: the line read a byte a character.
    const text = new TextDecoder('latin1').decode(bytes.subarray(start, end));
    const column = origin.col - 1;
    const span = lineSpans(text, 'channel').spans.find(([from, to]) => from <= column && column < to);
    return span ? { first: span[0] + 1, last: span[1] } : { first: origin.col, last: origin.col };
}

/**
 * Shows where MSD bytes came from: `places` ({ line, col } from 1) of the MSD
 * file; the first one's origin in #msd-origin, and the source bytes of all of
 * them selected in their editor. One place selects the whole run of source
 * text it came from, and #msd-origin names it with its text.
 */
async function showOrigins(places, whole = false) {
    const answer = await lookUp({ type: 'origin', places });
    if (!answer) return;
    const origins = answer.origins;
    ui.msdOrigin.textContent = originName(origins[0]);
    ui.msdOrigin.dataset.source = origins[0] ? origins[0].source : 'generated';
    clearRuns();
    const found = origins.filter((origin) => origin && origin.source !== 'command');
    if (!found.length) return;
    const source = found[0].source;
    const view = source === 'custom' ? editors.custom : editors.score;
    const documentState = source === 'custom' ? state.shown.custom : state.shown.score;
    if (documentState !== (source === 'custom' ? state.custom : state.score)) return;
    const doc = view.state.doc;
    if (whole) {
        // The runs of the origins on the line of the first, as one.
        const [origin] = found;
        const run = { first: Infinity, last: 0 };
        for (const other of found) {
            if (other.source !== origin.source || other.line !== origin.line) continue;
            const { first, last } = runOf(other, documentState);
            run.first = Math.min(run.first, first);
            run.last = Math.max(run.last, last);
        }
        const from = positionOf(doc, documentState, origin.line, run.first);
        const to = positionOf(doc, documentState, origin.line, run.last + 1);
        const columns = run.last > run.first ? `${run.first}-${run.last}` : `${run.first}`;
        ui.msdOrigin.textContent = `${originName({ ...origin, col: columns })} ${doc.sliceString(from, to)}`;
        showRun(view, [{ from, to }]);
        return;
    }
    const ranges = found.filter((origin) => origin.source === source).map((origin) => {
        const from = positionOf(doc, documentState, origin.line, origin.col);
        return { from, to: positionOf(doc, documentState, origin.line, origin.col + 1) };
    });
    showRun(view, ranges);
}

// The editor whose selection shows the run of the MSD byte chosen.
let runShownIn = null;

/**
 * Marks and selects the source text (`ranges`, in order) that the MSD bytes
 * chosen came from; below the desk the window shows it too.
 */
function showRun(view, ranges) {
    markRanges(view, ranges, false, 'run');
    selectRange(view, ranges[0].from, ranges[ranges.length - 1].to, false);
    runShownIn = view;
    if (belowDesk()) revealInWindow(view, ranges[0].from, false, { view: editors.msd, position: editors.msd.state.selection.main.head });
}

/** Clears the marked run, and the selection that showed it. */
function clearRuns() {
    markRanges(editors.score, [], false, 'run');
    markRanges(editors.custom, [], false, 'run');
    if (runShownIn) collapseSelection(runShownIn);
    runShownIn = null;
}

// ---- who plays what ----

/** Selects a section's header in the score, as the channel map gives it. */
function goToSection(section) {
    const documentState = state.score;
    if (!state.shown || state.shown.score !== documentState) return;
    const doc = editors.score.state.doc;
    const from = positionOf(doc, documentState, section.line, section.col);
    chooseInEditor(editors.score, from, positionOf(doc, documentState, section.line, section.col + section.length));
}

function sectionButton(section) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'section';
    button.textContent = section.name || '[]';
    button.title = `${section.key}, line ${section.line}`;
    button.addEventListener('click', () => goToSection(section));
    return button;
}

/** Fills #channel-map and #unplayed-sections from the score of `result`. */
async function showChannelMap(result) {
    const answer = await lookUp({ type: 'channels' });
    if (!answer || state.lastResult !== result) return;
    const rows = answer.map.channels.map(({ channel, section }) => {
        const row = document.createElement('li');
        row.dataset.channel = channel;
        row.dataset.section = section ? section.name : '';
        if (section) row.dataset.line = String(section.line);
        const name = document.createElement('span');
        name.className = 'channel';
        name.textContent = channel;
        const none = document.createElement('span');
        none.className = 'none';
        none.textContent = 'none';
        row.append(name, ' ', section ? sectionButton(section) : none);
        return row;
    });
    ui.channelMap.replaceChildren(...rows);
    timing.annotate();
    const unplayed = answer.map.unplayed.map((section) => {
        const item = document.createElement('li');
        item.dataset.section = section.name;
        item.append(sectionButton(section));
        return item;
    });
    if (!unplayed.length) {
        const item = document.createElement('li');
        item.className = 'none';
        item.textContent = 'None: every channel section is played.';
        unplayed.push(item);
    }
    ui.unplayed.replaceChildren(...unplayed);
}

/**
 * The editor positions of the MSD token at `position`: a note or a rest with
 * its length and dots, a command with its number, else the byte alone.
 */
function msdToken(doc, position) {
    const line = doc.lineAt(position);
    const column = position - line.from;
    const { spans } = lineSpans(line.text, 'channel');
    let index = spans.findIndex(([from, to]) => from <= column && column < to);
    if (index < 0) return [position, position + 1];
    const lengthPart = (at) => at >= 0 && at < spans.length && ['length-number', 'dot'].includes(spans[at][2]);
    while (lengthPart(index) && index > 0 && spans[index - 1][1] === spans[index][0] &&
        ['note', 'rest', 'length-number', 'dot'].includes(spans[index - 1][2])) {
        index -= 1;
    }
    let last = index;
    if (['note', 'rest'].includes(spans[index][2]) || lengthPart(index)) {
        while (lengthPart(last + 1) && spans[last + 1][0] === spans[last][1]) last += 1;
    }
    return [line.from + spans[index][0], line.from + spans[last][1]];
}

// The byte after the cursor, or the bytes selected (a thousand at most).
const ORIGIN_PLACES_LIMIT = 1000;

function msdMoved(view) {
    if (!state.shown) return;
    const { from, to, head } = view.state.selection.main;
    const doc = view.state.doc;
    const cursor = placeOf(doc, state.shown.msd, head);
    ui.msdPlace.textContent = `MSD line ${cursor.line}, column ${cursor.col}`;
    // The cursor stands for the whole MSD token it is in.
    const whole = from === to && from < doc.length && from < doc.lineAt(from).to;
    const [first, end] = whole ? msdToken(doc, from) : [from, Math.max(to, from + 1)];
    // The token chosen is marked; a selection shows as itself. (Not from the
    // editor's own update, which is still going on.)
    queueMicrotask(() => markRanges(view, whole ? [{ from: first, to: end }] : [], false, 'chosen'));
    const places = [];
    for (let position = first; position < end && places.length < ORIGIN_PLACES_LIMIT;) {
        if (position >= doc.length) break;
        const place = placeOf(doc, state.shown.msd, position);
        const line = doc.lineAt(position);
        if (position < line.to) places.push(place);
        position = position < line.to ? position + 1 : line.to + 1;
    }
    if (places.length) {
        showOrigins(places, whole);
    } else {
        ui.msdOrigin.textContent = 'generated';
        clearRuns();
    }
}

// "LINE:COL" as a tool prints it; "LINE,COL" and "LINE COL" too.
ui.msdGotoForm.addEventListener('submit', (event) => {
    event.preventDefault();
    const match = /^\s*(\d+)\s*[:, ]\s*(\d+)\s*$/.exec(ui.msdGoto.value);
    if (!match || !state.shown) {
        ui.msdOrigin.textContent = 'Write the place as LINE:COLUMN, for example 30:1412.';
        return;
    }
    const line = Number(match[1]);
    const col = Number(match[2]);
    ui.msdPlace.textContent = `MSD line ${line}, column ${col}`;
    const doc = editors.msd.state.doc;
    if (line > doc.lines) {
        showOrigins([{ line, col }]);
        return;
    }
    const position = positionOf(doc, state.shown.msd, line, col);
    if (position >= doc.lineAt(position).to) {
        markRanges(editors.msd, [], false, 'chosen');
        scrollEditorTo(editors.msd, position, 'center');
        showOrigins([{ line, col }]);
        return;
    }
    const [first, end] = msdToken(doc, position);
    markRanges(editors.msd, [{ from: first, to: end }], true, 'chosen');
    const places = [];
    for (let at = first; at < end; ++at) places.push(placeOf(doc, state.shown.msd, at));
    showOrigins(places, true);
});

// The MSD bytes selected score text became, marked in the MSD pane.
const SELECTED_LINES_LIMIT = 500;

async function sourceSelected(view) {
    if (!state.shown) return;
    const custom = view === editors.custom;
    const documentState = custom ? state.shown.custom : state.shown.score;
    if (!documentState || documentState !== (custom ? state.custom : state.score)) return;
    const { from, to } = view.state.selection.main;
    if (from === to) {
        markRanges(editors.msd, []);
        return;
    }
    const doc = view.state.doc;
    const start = placeOf(doc, documentState, from);
    const end = placeOf(doc, documentState, to);
    const pieces = [];
    for (let line = start.line; line <= end.line && pieces.length < SELECTED_LINES_LIMIT; ++line) {
        const first = line === start.line ? start.col : 1;
        const last = line === end.line ? end.col - 1 : 0x7fffffff;
        if (last >= first) pieces.push({ line, first, last });
    }
    const answer = await lookUp({ type: 'origins-from', source: custom ? 'custom' : 'score', pieces });
    if (!answer) return;
    const msdDoc = editors.msd.state.doc;
    const ranges = [];
    for (const run of answer.runs) {
        if (run.line > msdDoc.lines) continue;
        const runFrom = positionOf(msdDoc, state.shown.msd, run.line, run.col);
        const runTo = positionOf(msdDoc, state.shown.msd, run.line, run.col + run.length);
        if (runTo > runFrom) ranges.push({ from: runFrom, to: runTo });
    }
    ranges.sort((left, right) => left.from - right.from);
    markRanges(editors.msd, ranges, true);
    editors.msd.contentDOM.dataset.marked = String(answer.runs.reduce((total, run) => total + run.length, 0));
    if (ranges.length && belowDesk()) revealInWindow(editors.msd, ranges[0].from, false, { view, position: view.state.selection.main.head });
}

function appendDiagnostics(diagnostics) {
    const list = document.createDocumentFragment();
    for (const diagnostic of diagnostics) {
        const item = document.createElement('li');
        item.dataset.file = diagnostic.file;
        item.dataset.line = String(diagnostic.line);
        item.dataset.col = String(diagnostic.col);
        item.dataset.kind = diagnostic.kind;
        if (diagnostic.error) item.classList.add('error');
        // The first line wraps; the quoted source keeps its caret's column.
        const button = document.createElement('button');
        button.type = 'button';
        const lineEnd = diagnostic.rendered.indexOf('\n') + 1;
        const first = document.createElement('span');
        first.className = 'first-line';
        first.textContent = diagnostic.rendered.slice(0, lineEnd);
        button.append(first);
        if (lineEnd < diagnostic.rendered.length) {
            const quote = document.createElement('pre');
            quote.textContent = diagnostic.rendered.slice(lineEnd);
            button.append(quote);
        }
        item.append(button);
        list.append(item);
    }
    ui.diagnostics.append(list);
    const unlisted = state.lastResult.diagnosticCount - ui.diagnostics.childElementCount;
    ui.diagnosticsMore.hidden = unlisted <= 0;
    ui.diagnosticsMore.disabled = false;
    ui.diagnosticsMore.textContent = `List ${Math.min(LISTED_BATCH, unlisted)} more of ${unlisted}`;
}

// The worker lists the diagnostics a batch at a time: thousands of items at
// once would hold up the page.
function listMoreDiagnostics() {
    ui.diagnosticsMore.disabled = true;
    worker.postMessage({
        type: 'more', id: state.lastResult.id, from: ui.diagnostics.childElementCount, batch: LISTED_BATCH,
    });
}

ui.diagnosticsMore.addEventListener('click', listMoreDiagnostics);

// ---- a diagnostic's place in its editor ----

/** The editor and the document of a diagnostic's file. */
function editorOfFile(file) {
    const onCustom = state.custom && file === state.custom.name && file !== state.score.name;
    return onCustom ? { view: editors.custom, documentState: state.custom }
        : { view: editors.score, documentState: state.score };
}

/**
 * Selects `from` to `to` in `view`, chosen in a list: the editor scrolls to
 * it and the window to the editor; the focus goes there only when the place
 * is in the window.
 */
async function chooseInEditor(view, from, to) {
    selectRange(view, from, to, false);
    if (await revealInWindow(view, from, true)) view.focus();
}

function selectDiagnostic(item) {
    const { view, documentState } = editorOfFile(item.dataset.file);
    const line = Number(item.dataset.line);
    if (line === 0) {
        chooseInEditor(view, 0, 0);
        return;
    }
    const start = positionOf(view.state.doc, documentState, line, Number(item.dataset.col));
    chooseInEditor(view, start, Math.min(start + 1, view.state.doc.length));
}

ui.diagnostics.addEventListener('click', (event) => {
    const item = event.target.closest('li');
    if (item) selectDiagnostic(item);
});

// ---- input ----

// A large file goes into its editor a piece at a time, a task each: putting
// megabytes in at once would hold up the page for a good part of a second.
const LOAD_PIECE = 128 * 1024;

// The editors a file is being put into, with the file's document.
const loading = new Map();

/** Puts the document's text in `view`; false if another document took its place meanwhile. */
async function loadIntoEditor(view, documentState, isCurrent) {
    loading.set(view, documentState);
    try {
        return await loadPieces(view, documentState, isCurrent);
    } finally {
        if (loading.get(view) === documentState) loading.delete(view);
    }
}

async function loadPieces(view, documentState, isCurrent) {
    const bytes = documentState.bytes;
    const decoder = new TextDecoder(documentState.encoding);
    let carried = '';
    for (let start = 0; ; start += LOAD_PIECE) {
        const end = Math.min(bytes.length, start + LOAD_PIECE);
        let text = carried + decoder.decode(bytes.subarray(start, end), { stream: end < bytes.length });
        // A CR at the end of a piece may start a CR LF.
        carried = end < bytes.length && text.endsWith('\r') ? '\r' : '';
        if (carried) text = text.slice(0, -1);
        if (start === 0) setText(view, asEditorText(text));
        else appendText(view, asEditorText(text));
        if (end >= bytes.length) break;
        if (start === 0) setEditable(view, false);
        await new Promise((resolve) => setTimeout(resolve, 0));
        if (!isCurrent()) return false;
    }
    if (bytes.length > LOAD_PIECE) setEditable(view, true);
    return true;
}

async function openScore(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const documentState = makeDocument(bytes, file.name, false);
    state.score = documentState;
    state.opened += 1;
    showScoreSource();
    scheduleConversion(0);
    if (await loadIntoEditor(editors.score, documentState, () => state.score === documentState)) {
        // Underlined again, now that every line is there.
        const marked = state.marked && state.marked.get(editors.score);
        if (marked) marked.window = null;
        drawMarks(editors.score);
    }
}

async function openCustom(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    state.custom = makeDocument(bytes, file.name, false);
    setText(editors.custom, asEditorText(decode(bytes, state.custom.encoding)));
    showCustomSource();
    scheduleConversion(0);
}

ui.scoreFile.addEventListener('change', () => {
    if (ui.scoreFile.files.length) openScore(ui.scoreFile.files[0]);
});
ui.customFile.addEventListener('change', () => {
    if (ui.customFile.files.length) openCustom(ui.customFile.files[0]);
});

function scoreEdited(view) {
    const name = state.score.name;
    state.score = makeDocument(new TextEncoder().encode(view.state.doc.toString()), name, true);
    showScoreSource();
    scheduleConversion(TYPING_DELAY_MS);
}

function customEdited(view) {
    // Emptied, the editor means no custom MML file at all.
    const name = state.custom ? state.custom.name : DEFAULT_CUSTOM_NAME;
    state.custom = view.state.doc.length === 0
        ? null
        : makeDocument(new TextEncoder().encode(view.state.doc.toString()), name, true);
    showCustomSource();
    scheduleConversion(TYPING_DELAY_MS);
}

ui.scoreClear.addEventListener('click', () => {
    state.score = makeDocument(new Uint8Array(0), DEFAULT_SCORE_NAME, true);
    state.opened += 1;
    setText(editors.score, '');
    ui.scoreFile.value = '';
    showScoreSource();
    editors.score.focus();
    scheduleConversion(0);
});
for (const example of exampleScores) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'quiet';
    button.dataset.example = example.name;
    button.textContent = `${example.name}: ${example.title}`;
    button.addEventListener('click', () => {
        openScore(new File([example.text], example.name));
        editors.score.focus();
    });
    ui.scoreStart.append(button);
}

ui.customClear.addEventListener('click', () => {
    state.custom = null;
    setText(editors.custom, '');
    ui.customFile.value = '';
    showCustomSource();
    scheduleConversion(0);
});

for (const checkbox of [ui.ft, ui.ri, ui.rc, ui.v]) {
    checkbox.addEventListener('change', () => scheduleConversion(0));
}
ui.ac.addEventListener('input', () => scheduleConversion(TYPING_DELAY_MS));

// A file dropped on the custom MML panel is the custom MML file; anywhere else,
// the score.
document.addEventListener('dragover', (event) => {
    if (event.dataTransfer.types.includes('Files')) {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
    }
});
document.addEventListener('drop', (event) => {
    const file = event.dataTransfer.files[0];
    if (!file) return;
    event.preventDefault();
    if (ui.customPanel.contains(event.target)) {
        openCustom(file);
    } else {
        openScore(file);
    }
});

ui.download.addEventListener('click', () => {
    const result = state.lastResult;
    if (!result || !result.msd) return;
    const url = URL.createObjectURL(new Blob([result.msd], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = result.outputName;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
});

showScoreSource();
showCustomSource();
scheduleConversion(0);
