// Places in a file's bytes and in the text its editor shows: the converter
// counts lines by LF and columns in bytes, the editor in UTF-16 code units of
// lines whose CR LF ends became LF.

/** The byte offset where each line of `bytes` starts (kept on the document). */
export function lineStarts(documentState) {
    if (documentState.lineStarts) return documentState.lineStarts;
    const bytes = documentState.bytes;
    let count = 1;
    for (let index = bytes.indexOf(0x0a); index >= 0; index = bytes.indexOf(0x0a, index + 1)) ++count;
    const starts = new Uint32Array(count);
    let line = 1;
    for (let index = bytes.indexOf(0x0a); index >= 0; index = bytes.indexOf(0x0a, index + 1)) {
        starts[line++] = index + 1;
    }
    documentState.lineStarts = starts;
    return starts;
}

function isAscii(bytes) {
    for (let index = 0; index < bytes.length; ++index) {
        if (bytes[index] >= 0x80) return false;
    }
    return true;
}

/** The characters that the first `count` bytes of `bytes` show as. */
function shownLength(bytes, count, encoding) {
    const prefix = bytes.subarray(0, count);
    if (isAscii(prefix)) return prefix.length;
    return new TextDecoder(encoding).decode(prefix, { stream: true }).length;
}

/** The bytes of line `line` (from 1) of the document, without its LF. */
function lineBytes(documentState, line) {
    const starts = lineStarts(documentState);
    const start = starts[line - 1];
    const end = line < starts.length ? starts[line] - 1 : documentState.bytes.length;
    return documentState.bytes.subarray(start, end);
}

/**
 * The editor position of byte column `col` (from 1) of line `line` (from 1):
 * clamped to the line and to the document.
 */
export function positionOf(doc, documentState, line, col) {
    const lines = lineStarts(documentState).length;
    if (line < 1) return 0;
    if (line > lines || line > doc.lines) return doc.length;
    const docLine = doc.line(line);
    const chars = shownLength(lineBytes(documentState, line), Math.max(0, col - 1), documentState.encoding);
    return docLine.from + Math.min(chars, docLine.length);
}

/** The line (from 1) and byte column (from 1) of editor position `position`. */
export function placeOf(doc, documentState, position) {
    const docLine = doc.lineAt(position);
    const bytes = lineBytes(documentState, Math.min(docLine.number, lineStarts(documentState).length));
    const chars = position - docLine.from;
    // The fewest bytes that show as `chars` characters.
    let low = 0;
    let high = bytes.length;
    if (isAscii(bytes.subarray(0, chars))) return { line: docLine.number, col: Math.min(chars, bytes.length) + 1 };
    while (low < high) {
        const middle = (low + high) >> 1;
        if (shownLength(bytes, middle, documentState.encoding) < chars) low = middle + 1;
        else high = middle;
    }
    return { line: docLine.number, col: low + 1 };
}

/** The byte offset in the document's bytes of line `line`, column `col`. */
export function byteOffsetOf(documentState, line, col) {
    const starts = lineStarts(documentState);
    if (line < 1 || line > starts.length) return -1;
    return starts[line - 1] + col - 1;
}

/** The line and column (from 1) of byte `offset` of the document. */
export function placeOfOffset(documentState, offset) {
    const starts = lineStarts(documentState);
    let low = 0;
    let high = starts.length - 1;
    while (low < high) {
        const middle = (low + high + 1) >> 1;
        if (starts[middle] <= offset) low = middle;
        else high = middle - 1;
    }
    return { line: low + 1, col: offset - starts[low] + 1 };
}

/** The editor position of byte `offset` of the document. */
export function positionOfOffset(doc, documentState, offset) {
    const { line, col } = placeOfOffset(documentState, offset);
    return positionOf(doc, documentState, line, col);
}
