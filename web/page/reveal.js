// A place chosen in one part of the page brought into the window: the place
// in an editor that a list, the channel map or the other pane chose.

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

/** Whether the page is narrower than the desk, where the score and the MSD file stand side by side. */
export function belowDesk() {
    return !window.matchMedia('(min-width: 1200px)').matches;
}

function lineRect(view, position) {
    const rect = view.coordsAtPos(position, 1) || view.coordsAtPos(position, -1);
    if (!rect) return null;
    // Only where the editor's scroller shows it.
    const scroller = view.scrollDOM.getBoundingClientRect();
    return rect.bottom > scroller.top && rect.top < scroller.bottom ? rect : null;
}

/**
 * Scrolls the window as little as it takes to show editor `view`'s place at
 * `position`, once the editor has scrolled to it: with `whole`, the whole
 * editor where it fits in the window; else the place with a few lines
 * around it. `keep` ({ view, position }), the place the choice was made at,
 * stays in the window where both fit. Resolves to whether the place is in
 * the window then.
 */
export async function revealInWindow(view, position, whole = false, keep = null) {
    // The editor scrolls to the place in its next measure.
    await nextFrame();
    await nextFrame();
    const rect = lineRect(view, position);
    if (!rect) return false;
    const height = window.innerHeight;
    const editor = view.dom.getBoundingClientRect();
    const around = 3 * view.defaultLineHeight;
    const target = whole && editor.height <= height ? editor
        : { top: Math.max(editor.top, rect.top - around), bottom: Math.min(editor.bottom, rect.bottom + around) };
    let delta = 0;
    if (target.top < 0) delta = target.top;
    else if (target.bottom > height) delta = Math.min(target.bottom - height, target.top);
    // The scrolls that keep the place shown in the window; of them, those
    // that keep the place chosen there too, where there are any.
    let low = rect.bottom - height;
    let high = rect.top;
    const kept = keep && lineRect(keep.view, keep.position);
    if (kept && Math.max(low, kept.bottom - height) <= Math.min(high, kept.top)) {
        low = Math.max(low, kept.bottom - height);
        high = Math.min(high, kept.top);
    }
    delta = Math.min(Math.max(delta, low), high);
    if (delta) window.scrollBy({ top: delta, behavior: 'instant' });
    const after = view.coordsAtPos(position, 1) || view.coordsAtPos(position, -1);
    return Boolean(after) && after.bottom > 0 && after.top < height;
}
