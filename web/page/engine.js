// Runs one conversion in the WebAssembly module: hands over the page's
// options, the files and their names as bytes and reads back the result
// block. Loaded by the worker, and by Node.js in the tests.
'use strict';

// Input slots and field order as the module's entry defines them.
const INPUT_SLOT_SCORE = 0;
const INPUT_SLOT_CUSTOM_MML = 1;
const INPUT_SLOT_SCORE_NAME = 2;
const INPUT_SLOT_CUSTOM_MML_NAME = 3;
const INPUT_SLOT_ADDED_MML = 4;
// The options, one bit each, as the module's entry reads them.
const OPTION_BITS = { ft: 1, v: 2, ri: 4, rc: 8, w: 16 };
// A diagnostic's place: in the custom MML file (1) or the score (0), line,
// column, length in bytes (0: the rest of the line), error (1) or warning.
const PLACE_FIELDS = 5;
// The texts an MSD byte can come from, by the number the module gives them.
const ORIGIN_SOURCES = ['score', 'custom', 'command'];

/** The arguments the command line would be given for these options, to show. */
function buildArguments(job) {
    const args = [];
    if (job.ft) args.push('-ft');
    if (job.v) args.push('-v');
    if (job.ri) args.push('-ri');
    if (job.rc) args.push('-rc');
    if (job.w) args.push('-w');
    if (job.ac) args.push('-ac', job.ac);
    if (job.custom) args.push('-acf', job.customName);
    args.push(job.scoreName);
    return args;
}

/** The counts per kind that the summary line gives, in its order, and their total. */
function countsOfSummary(summary) {
    const kindCounts = [];
    const list = /\((.*)\)\s*$/.exec(summary);
    for (const entry of list ? list[1].split(', ') : []) {
        const [kind, count] = entry.split(' ');
        kindCounts.push([kind, Number(count)]);
    }
    return { kindCounts, diagnosticCount: kindCounts.reduce((total, entry) => total + entry[1], 0) };
}

/**
 * The diagnostics in the bytes -w writes (UTF-8: it shows other bytes as
 * <XX>): a block for each, its first line "NAME:LINE:COL: warning: TEXT
 * [KIND]" (or "NAME: warning: ..." about a whole file) and the lines quoting
 * the source, then the summary line. `names` are the files' names, which
 * start the first lines. Only the first `limit` blocks are read; the summary
 * line counts them all.
 */
function parseDiagnostics(bytes, names, limit = Infinity) {
    const decoder = new TextDecoder('utf-8');
    let end = bytes.length;
    if (end > 0 && bytes[end - 1] === 0x0a) --end;
    const summaryStart = end > 0 ? bytes.lastIndexOf(0x0a, end - 1) + 1 : 0;
    const summary = end > 0 ? `${decoder.decode(bytes.subarray(summaryStart, end))}\n` : '';
    const escaped = names.map((name) => name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
    const firstLine = new RegExp(
        `^(${escaped.join('|')})(?::(\\d+):(\\d+))?: (warning|error): (.*) \\[([a-z-]+)\\]$`, 'gm');
    // Only as much of the text as the first `limit` blocks need is decoded:
    // a start of whole lines, twice as long each time it is not enough.
    for (let size = 1 << 16; ; size *= 2) {
        let cut = summaryStart;
        if (size < summaryStart) {
            cut = bytes.lastIndexOf(0x0a, size - 1) + 1;
            if (cut === 0) continue;
        }
        const diagnostics = readBlocks(decoder.decode(bytes.subarray(0, cut)), firstLine, limit, cut === summaryStart);
        if (diagnostics) return { diagnostics, summary, ...countsOfSummary(summary) };
    }
}

/**
 * The first `limit` diagnostics of `text`, the start of the blocks; null if
 * the text ends before it is known where the last of them ends (`whole`:
 * the text is every block).
 */
function readBlocks(text, firstLine, limit, whole) {
    firstLine.lastIndex = 0;
    const diagnostics = [];
    let previousStart = -1;
    for (let match; (match = firstLine.exec(text)) !== null;) {
        if (diagnostics.length) diagnostics[diagnostics.length - 1].rendered = text.slice(previousStart, match.index);
        if (diagnostics.length === limit) return diagnostics;
        previousStart = match.index;
        diagnostics.push({
            file: match[1],
            line: match[2] ? Number(match[2]) : 0,
            col: match[3] ? Number(match[3]) : 0,
            kind: match[6],
            error: match[4] === 'error',
            text: match[5],
            rendered: '',
        });
    }
    if (!whole) return null;
    if (diagnostics.length) diagnostics[diagnostics.length - 1].rendered = text.slice(previousStart);
    return diagnostics;
}

/** Reads the fields of a result block in order. */
class ResultReader {
    constructor(bytes) {
        this.bytes = bytes;
        this.view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
        this.offset = 0;
    }
    number() {
        const value = this.view.getUint32(this.offset, true);
        this.offset += 4;
        return value;
    }
    /** A copy of the next byte string, as a Uint8Array of its own. */
    bytesField() {
        const size = this.number();
        const field = this.bytes.slice(this.offset, this.offset + size);
        this.offset += size;
        return field;
    }
    /** The next byte string, in place: valid until the next conversion. */
    bytesView() {
        const size = this.number();
        const field = this.bytes.subarray(this.offset, this.offset + size);
        this.offset += size;
        return field;
    }
    text() {
        return new TextDecoder('utf-8').decode(this.bytesView());
    }
}

class QuillbeatEngine {
    constructor(module) {
        this.module = module;
    }

    writeInput(slot, bytes) {
        const pointer = this.module._QbInputBuffer(slot, bytes.length);
        this.module.HEAPU8.set(bytes, pointer);
    }

    /**
     * job: { score: Uint8Array, scoreName, custom: Uint8Array or null,
     * customName, ft, ri, rc, v, w, ac, listLimit, placeLimit }. Returns the
     * exit status, the MSD file (null when none was written), the console
     * bytes, the name the command line writes the MSD file to, the first
     * `listLimit` diagnostics (all without it), the summary line, the counts
     * per kind, `places`, the places of the first `placeLimit` diagnostics
     * (`listLimit` without it) as PLACE_FIELDS numbers each, and `errors`,
     * the bytes -w writes for the listed diagnostics and the summary line,
     * valid until the next conversion. A listed diagnostic with a place gets
     * its `length` too. The others are rendered only when `listed` asks.
     */
    convert(job) {
        const args = buildArguments(job);
        const encoder = new TextEncoder();
        let options = 0;
        for (const [option, bit] of Object.entries(OPTION_BITS)) {
            if (job[option]) options |= bit;
        }
        this.writeInput(INPUT_SLOT_SCORE, job.score);
        this.writeInput(INPUT_SLOT_CUSTOM_MML, job.custom || new Uint8Array(0));
        this.writeInput(INPUT_SLOT_SCORE_NAME, encoder.encode(job.scoreName));
        this.writeInput(INPUT_SLOT_CUSTOM_MML_NAME, encoder.encode(job.custom ? job.customName : ''));
        this.writeInput(INPUT_SLOT_ADDED_MML, encoder.encode(job.ac || ''));

        const listLimit = job.listLimit === undefined ? Infinity : job.listLimit;
        const placeLimit = job.placeLimit === undefined ? listLimit : job.placeLimit;
        this.module._QbConvert(options, job.custom ? 1 : 0, Math.min(placeLimit, 0x7fffffff), Math.min(listLimit, 0x7fffffff));
        const reader = this.resultReader();
        const result = { args };
        result.status = reader.number();
        const msdWritten = reader.number() !== 0;
        const msd = reader.bytesField();
        result.msd = msdWritten ? msd : null;
        result.console = reader.bytesField();
        result.outputName = reader.text();
        const names = [job.scoreName];
        if (job.custom) names.push(job.customName);
        this.names = names;
        result.errors = reader.bytesView();
        Object.assign(result, parseDiagnostics(result.errors, names, listLimit));
        // The converter's own records of the same diagnostics give the length
        // of each one's range in bytes.
        // Little-endian, as the module's memory and the page's machines are.
        const places = new Uint32Array(reader.bytesField().buffer);
        const placed = places.length / PLACE_FIELDS;
        result.places = places;
        result.diagnostics.forEach((diagnostic, index) => {
            const at = index * PLACE_FIELDS;
            if (index < placed && places[at + 1] === diagnostic.line && places[at + 2] === diagnostic.col) {
                diagnostic.length = places[at + 3];
            }
        });
        return result;
    }

    /**
     * Diagnostics `from` to `from + count` of the last conversion (those it
     * has), as `convert` lists them, rendered now.
     */
    listed(from, count) {
        this.module._QbDiagnostics(from, Math.min(count, 0x7fffffff));
        const text = this.resultReader().bytesView();
        return parseDiagnostics(text, this.names || [], count).diagnostics;
    }

    // HEAPU8 may be a new view after the memory grew during a call.
    resultReader() {
        const data = this.module._QbResultData();
        return new ResultReader(this.module.HEAPU8.subarray(data, data + this.module._QbResultSize()));
    }

    /**
     * Where byte `col` of MSD line `line` (both from 1) of the last
     * conversion came from: { source: 'score', 'custom' or 'command', line,
     * col }, or null for a byte the converter wrote itself.
     */
    originAt(line, col) {
        this.module._QbOriginAt(line, col);
        const reader = this.resultReader();
        const found = reader.number() !== 0;
        const source = ORIGIN_SOURCES[reader.number()];
        const originLine = reader.number();
        const originCol = reader.number();
        return found ? { source, line: originLine, col: originCol } : null;
    }

    /**
     * The MSD bytes of the last conversion that came from columns `first` to
     * `last` of line `line` of `source`: [{ line, col, length }] in MSD order.
     */
    originsFrom(source, line, first, last) {
        this.module._QbOriginsFrom(ORIGIN_SOURCES.indexOf(source), line, first, last);
        const reader = this.resultReader();
        const runs = [];
        for (let count = reader.number(); count > 0; --count) {
            runs.push({ line: reader.number(), col: reader.number(), length: reader.number() });
        }
        return runs;
    }

    /**
     * Who plays what in the last conversion's score: { channels: [{ channel
     * ("FM1" ... "SCC5", in the MSD file's order), section }], unplayed:
     * [section] }, a section being { name, key (its content key, "CH3"), line,
     * col, length } of its header (line and col from 1) and null for a channel none plays.
     */
    channelMap() {
        this.module._QbChannelMap();
        const reader = this.resultReader();
        const sections = [];
        for (let count = reader.number(); count > 0; --count) {
            sections.push({
                name: reader.text(), key: reader.text(), line: reader.number(), col: reader.number(), length: reader.number(),
            });
        }
        const channels = [];
        for (let count = reader.number(); count > 0; --count) {
            channels.push({ channel: reader.text(), section: sections[reader.number()] || null });
        }
        const unplayed = [];
        for (let count = reader.number(); count > 0; --count) unplayed.push(sections[reader.number()]);
        return { channels, unplayed };
    }

    /**
     * How long each channel section of the last conversion's score runs, with
     * `beatsPerBar` beats to a bar: { sections: [{ name, line (of its header,
     * from 1), written, converted ("N/D" beats, null when not known or not
     * played), words, convertedWords (the two in words: "32 bars") }], drifts: [{ section
     * (an index in sections), text }] }.
     */
    timing(beatsPerBar) {
        this.module._QbTiming(beatsPerBar);
        const reader = this.resultReader();
        const sections = [];
        for (let count = reader.number(); count > 0; --count) {
            sections.push({
                name: reader.text(), line: reader.number(), written: reader.text() || null,
                converted: reader.text() || null, words: reader.text(), convertedWords: reader.text(),
            });
        }
        const drifts = [];
        for (let count = reader.number(); count > 0; --count) {
            drifts.push({ section: reader.number(), text: reader.text() });
        }
        return { sections, drifts };
    }

    /**
     * The bar and beat as written at byte `offset` of the last conversion's
     * score: { bar, beat ("N/D", from 1), words ("bar 12, beat 3") }, or
     * null where no time is counted.
     */
    timeAt(offset, beatsPerBar) {
        this.module._QbTimeAt(offset, beatsPerBar);
        const reader = this.resultReader();
        const known = reader.number() !== 0;
        const place = { bar: reader.number(), beat: reader.text(), words: reader.text() };
        return known ? place : null;
    }

    /**
     * The proven fixes of the last conversion's score: with `which` "all",
     * all that can be made at once; with "keep-length", each diagnostic's fix
     * that keeps the length of the notes it joins; else those of the
     * diagnostics meeting bytes `from` to `to`. Each: { diagnostic (its
     * index), offset, length, text (bytes), title }.
     */
    fixes(which, from = 0, to = 0) {
        const modes = { all: 1, 'keep-length': 2 };
        this.module._QbFixes(modes[which] || 0, from, to);
        const reader = this.resultReader();
        const fixes = [];
        for (let count = reader.number(); count > 0; --count) {
            fixes.push({
                diagnostic: reader.number(), offset: reader.number(), length: reader.number(),
                text: reader.bytesField(), title: reader.text(),
            });
        }
        return fixes;
    }
}

if (typeof module === 'object' && module.exports) {
    module.exports = { QuillbeatEngine, buildArguments, parseDiagnostics, PLACE_FIELDS };
}
