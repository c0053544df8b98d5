// The score's time on the page: the bar and beat at the cursor under the score
// editor, how long each channel runs in the channel map, and the drift notes
// in the list of changes. Every number is the converter's own count, asked of
// the worker for the result shown.
import { byteOffsetOf, placeOf } from './positions.js';

const DEFAULT_BEATS_PER_BAR = 4;
const MOST_BEATS_PER_BAR = 1000;

/**
 * `lookUp(message)` asks the worker about the result shown; `shownScore()` is
 * the score's document when the result shown is of its current bytes, else
 * null; `goToLine(line)` selects a line of the score.
 */
export function makeTiming({ lookUp, shownScore, goToLine, scoreView, elements }) {
    const { cursorTime, beatsPerBar, channelMap, driftNotes } = elements;
    let timing = null;
    let asked = 0;

    function perBar() {
        const value = Number(beatsPerBar.value);
        return Number.isInteger(value) && value >= 1 && value <= MOST_BEATS_PER_BAR ? value : DEFAULT_BEATS_PER_BAR;
    }

    /** Puts each channel's lengths on its #channel-map row (rows of a section carry its header line). */
    function annotate() {
        if (!timing) return;
        const byLine = new Map(timing.sections.map((section) => [section.line, section]));
        for (const row of channelMap.children) {
            const section = byLine.get(Number(row.dataset.line));
            row.querySelector('.length')?.remove();
            if (!section) continue;
            row.dataset.written = section.written || '';
            row.dataset.converted = section.converted || '';
            const length = document.createElement('span');
            length.className = 'length';
            length.textContent = section.words || 'length not known';
            if (section.converted !== section.written) {
                length.textContent += ` as written, ${section.convertedWords || 'not known'} as converted`;
            }
            row.append(' ', length);
        }
    }

    function showDrifts() {
        const items = (timing ? timing.drifts : []).map((drift) => {
            const item = document.createElement('li');
            const button = document.createElement('button');
            button.type = 'button';
            button.className = 'drift';
            button.textContent = drift.text;
            const { line } = timing.sections[drift.section];
            button.addEventListener('click', () => goToLine(line));
            item.append(button);
            return item;
        });
        driftNotes.replaceChildren(...items);
        driftNotes.hidden = items.length === 0;
    }

    /** Shows the time at the score editor's cursor, when the result shown is of its text. */
    async function cursorMoved() {
        const documentState = shownScore();
        const ask = ++asked;
        if (!documentState) {
            cursorTime.textContent = '-';
            return;
        }
        const view = scoreView();
        const { line, col } = placeOf(view.state.doc, documentState, view.state.selection.main.head);
        const offset = byteOffsetOf(documentState, line, col);
        const answer = await lookUp({ type: 'time-at', offset, beatsPerBar: perBar() });
        if (ask !== asked || !answer) return;
        cursorTime.textContent = answer.place ? answer.place.words : 'no time here';
    }

    /** The time of a new result shown. */
    async function showResult(isCurrent) {
        const answer = await lookUp({ type: 'timing', beatsPerBar: perBar() });
        if (!answer || !isCurrent()) return;
        timing = answer.timing;
        annotate();
        showDrifts();
        cursorMoved();
    }

    beatsPerBar.addEventListener('input', () => {
        if (timing) showResult(() => true);
    });
    return { annotate, cursorMoved, showResult };
}
