// The highlighting classes of the page's other two files, with the score's
// class names: a custom MML file and an MSD file, each line on its own.
import { mmlSpans } from './score-classes.js';

/**
 * A line of a custom MML file as its reader takes it: the key up to the
 * first "=", the MML behind it. A line without "=" is skipped by the reader
 * and stays plain; no line is marked as wrong here: what the reader ignores
 * it says itself, and the page underlines that.
 */
export function customLineSpans(text) {
    const equals = text.indexOf('=');
    if (equals < 0) return [];
    const spans = equals > 0 ? [[0, equals, 'key']] : [];
    spans.push([equals, equals + 1, 'equals'], ...mmlSpans(text, equals + 1));
    return spans;
}

// The MSD keys whose values are MML: a channel's content and a custom MML definition.
const MML_KEY = /^(?:CH|C)\d+$/;

/**
 * A line of an MSD file: ";" starts a remark line; in "KEY=VALUE" a channel's
 * content and a custom MML definition are MML, and a channel's definition
 * names the keys it plays, one after the other. MML is read from column
 * `from` (from 0) to `to` only: a content line can be very long.
 */
export function msdLineSpans(text, from = 0, to = text.length) {
    if (text.startsWith(';')) return [[0, text.length, 'remark']];
    const equals = text.indexOf('=');
    if (equals < 0) return [];
    const spans = equals > 0 ? [[0, equals, 'key']] : [];
    spans.push([equals, equals + 1, 'equals']);
    if (MML_KEY.test(text.slice(0, equals))) {
        spans.push(...mmlSpans(text, Math.max(equals + 1, from), Math.min(to, text.length)));
        return spans;
    }
    for (let at = equals + 1; at < text.length;) {
        const comma = text.indexOf(',', at);
        const end = comma < 0 ? text.length : comma;
        if (end > at) spans.push([at, end, 'key']);
        at = end + 1;
    }
    return spans;
}
