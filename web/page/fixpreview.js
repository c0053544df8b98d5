// Fix all's preview: the proven fixes in two groups, those that keep the
// music first, and each edit shown in its line.

// A fix that writes tied notes as one note keeps the length the tie asked
// for: the MSD file changes, to play that length.
const KEEPS_LENGTH = /^Keep the length/;

/** Whether `fix` keeps the music, playing what the score asked for. */
export function keepsMusic(fix) {
    return KEEPS_LENGTH.test(fix.title);
}

/**
 * The fixes to make: the `keeping` ones (each keeping the length of its
 * notes) when `keep` is chosen, and of the `plain` ones (which keep the MSD
 * file as it is) those of other diagnostics when `plain` is chosen; sorted
 * by offset, of edits that overlap the first only.
 */
export function chosenFixes(keeping, plain, { keep, plainChosen }) {
    const kept = keep ? keeping : [];
    const covered = new Set(kept.map((fix) => fix.diagnostic));
    const others = plainChosen ? plain.filter((fix) => !covered.has(fix.diagnostic)) : [];
    const sorted = [...kept, ...others].sort((left, right) => left.offset - right.offset);
    const apart = [];
    for (const fix of sorted) {
        const last = apart[apart.length - 1];
        if (last && (last.offset + last.length > fix.offset || last.offset === fix.offset)) continue;
        apart.push(fix);
    }
    return apart;
}

/** The plain fixes shown in their group: those not of a diagnostic a chosen keeping fix makes. */
export function plainShown(keeping, plain, keep) {
    const covered = new Set(keep ? keeping.map((fix) => fix.diagnostic) : []);
    return plain.filter((fix) => !covered.has(fix.diagnostic));
}

// Characters of the line shown on each side of an edit.
const CONTEXT = 40;

/**
 * The line of byte `offset` around an edit: its text before the edit, the
 * text taken out, the text put in and the text after, each cut to CONTEXT
 * characters; `line` and `col` from 1 (bytes). `decode(bytes)` gives text.
 */
export function previewLine(bytes, starts, fix, decode) {
    let line = 1;
    for (let low = 0, high = starts.length - 1; low <= high;) {
        const middle = (low + high) >> 1;
        if (starts[middle] <= fix.offset) {
            line = middle + 1;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    const lineStart = starts[line - 1];
    let lineEnd = line < starts.length ? starts[line] - 1 : bytes.length;
    if (lineEnd > lineStart && bytes[lineEnd - 1] === 0x0d) lineEnd -= 1;
    const editEnd = Math.min(fix.offset + fix.length, Math.max(lineEnd, fix.offset));
    let before = decode(bytes.subarray(lineStart, fix.offset));
    let after = decode(bytes.subarray(editEnd, Math.max(editEnd, lineEnd)));
    if (before.length > CONTEXT) before = `\u2026${before.slice(-CONTEXT)}`;
    if (after.length > CONTEXT) after = `${after.slice(0, CONTEXT)}\u2026`;
    return {
        line, col: fix.offset - lineStart + 1, before,
        removed: decode(bytes.subarray(fix.offset, fix.offset + fix.length)), inserted: decode(fix.text), after,
    };
}
