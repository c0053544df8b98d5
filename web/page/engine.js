// Runs one conversion in the WebAssembly module: hands over the page's
// options, the files and their names as bytes and reads back the result
// block. Loaded by the worker, and by Node.js in the tests.
'use strict';

// What the module's entry shares with this engine, written by the build from
// web/engineslots.json: the input slots, the options' bits, the modes of the
// fixes, the texts an MSD byte can come from, and the fields of each result
// in the order the entry writes them (`ResultReader.read`).
const ENGINE_SLOTS = @QUILLBEAT_ENGINE_SLOTS@;
const INPUT_SLOT = Object.fromEntries(ENGINE_SLOTS.InputSlot.map((name, slot) => [name, slot]));
// The page's options by their fields in a job.
const OPTION_BITS = {
    ft: ENGINE_SLOTS.OptionBit.FIND_TEMPO,
    v: ENGINE_SLOTS.OptionBit.VERBOSE,
    ri: ENGINE_SLOTS.OptionBit.REMOVE_INSTRUMENTS,
    rc: ENGINE_SLOTS.OptionBit.REMOVE_COMMENTS,
    w: ENGINE_SLOTS.OptionBit.WARNINGS,
};
// The fixes asked for, by their names in `fixes`; any other name asks for
// those in a range.
const FIX_MODES = { all: ENGINE_SLOTS.FixMode.indexOf('ALL'), 'keep-length': ENGINE_SLOTS.FixMode.indexOf('KEEP_LENGTH') };
const FIX_MODE_IN_RANGE = ENGINE_SLOTS.FixMode.indexOf('IN_RANGE');
// The texts an MSD byte can come from, by the number the module gives them.
const SOURCE_NAMES = { SCORE: 'score', CUSTOM_FILE: 'custom', COMMAND_LINE: 'command' };
const ORIGIN_SOURCES = ENGINE_SLOTS.OriginSource.map((name) => SOURCE_NAMES[name]);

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

/**
 * The listed diagnostics of a result (Listed): a record for each, with the
 * length of its block in `errors`, the bytes -w writes for them and the
 * summary line; and the kinds the summary line counts.
 */
function listedOf({ errors, diagnostics: records, kindCounts }) {
    const decoder = new TextDecoder('utf-8');
    let start = 0;
    const diagnostics = records.map(({ blockSize, file, line, col, kind, error, text }) => {
        const rendered = decoder.decode(errors.subarray(start, start + blockSize));
        start += blockSize;
        return { file, line, col, kind, error, text, rendered };
    });
    const summary = decoder.decode(errors.subarray(start));
    return { errors, diagnostics, summary, kindCounts: kindCounts.map(({ kind, count }) => [kind, count]) };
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
    /**
     * The next value of `type`: "number", "flag" (true or false), "text",
     * "bytes" (a copy), a record of ENGINE_SLOTS.Results ({ field: value } in
     * its fields' order), or a list of any of them ("Fix[]": its count, then
     * each).
     */
    read(type) {
        if (type.endsWith('[]')) {
            const items = [];
            for (let count = this.number(); count > 0; --count) items.push(this.read(type.slice(0, -2)));
            return items;
        }
        if (type === 'number') return this.number();
        if (type === 'flag') return this.number() !== 0;
        if (type === 'text') return this.text();
        if (type === 'bytes') return this.bytesField();
        const record = {};
        for (const [name, fieldType] of ENGINE_SLOTS.Results[type]) record[name] = this.read(fieldType);
        return record;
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
     * `listLimit` diagnostics (all without it: { file, line, col (0 and 0
     * about a whole file), kind, error, text, rendered (its block as -w
     * writes it) }), the summary line, the counts per kind
     * ([kind, count] in the summary line's order) and their total
     * `diagnosticCount`, `places`, the places of the first `placeLimit`
     * diagnostics (`listLimit` without it: { custom (in the custom MML
     * file), line, col, length (in bytes; 0, the rest of the line), error }),
     * and `errors`, the bytes -w writes for the listed diagnostics and the
     * summary line, valid until the next conversion. A listed diagnostic
     * with a place gets its `length` too. The others are rendered only when
     * `listed` asks.
     */
    convert(job) {
        const args = buildArguments(job);
        const encoder = new TextEncoder();
        let options = 0;
        for (const [option, bit] of Object.entries(OPTION_BITS)) {
            if (job[option]) options |= bit;
        }
        this.writeInput(INPUT_SLOT.SCORE, job.score);
        this.writeInput(INPUT_SLOT.CUSTOM_MML, job.custom || new Uint8Array(0));
        this.writeInput(INPUT_SLOT.SCORE_NAME, encoder.encode(job.scoreName));
        this.writeInput(INPUT_SLOT.CUSTOM_MML_NAME, encoder.encode(job.custom ? job.customName : ''));
        this.writeInput(INPUT_SLOT.ADDED_MML, encoder.encode(job.ac || ''));

        const listLimit = job.listLimit === undefined ? Infinity : job.listLimit;
        const placeLimit = job.placeLimit === undefined ? listLimit : job.placeLimit;
        this.module._QbConvert(options, job.custom ? 1 : 0, Math.min(placeLimit, 0x7fffffff), Math.min(listLimit, 0x7fffffff));
        const converted = this.result('Converted');
        const result = { args, status: converted.status, msd: converted.msdWritten ? converted.msd : null };
        result.console = converted.console;
        result.outputName = converted.outputName;
        Object.assign(result, listedOf(converted.listed));
        result.diagnosticCount = converted.diagnosticCount;
        result.places = converted.places;
        result.diagnostics.forEach((diagnostic, index) => {
            if (index < result.places.length) diagnostic.length = result.places[index].length;
        });
        return result;
    }

    /**
     * Diagnostics `from` to `from + count` of the last conversion (those it
     * has), as `convert` lists them, rendered now.
     */
    listed(from, count) {
        this.module._QbDiagnostics(from, Math.min(count, 0x7fffffff));
        return listedOf(this.result('Listed')).diagnostics;
    }

    /** The result block of the last call, read as `type`. */
    result(type) {
        // HEAPU8 may be a new view after the memory grew during a call.
        const data = this.module._QbResultData();
        return new ResultReader(this.module.HEAPU8.subarray(data, data + this.module._QbResultSize())).read(type);
    }

    /**
     * Where byte `col` of MSD line `line` (both from 1) of the last
     * conversion came from: { source: 'score', 'custom' or 'command', line,
     * col }, or null for a byte the converter wrote itself.
     */
    originAt(line, col) {
        this.module._QbOriginAt(line, col);
        const origin = this.result('Origin');
        return origin.found ? { source: ORIGIN_SOURCES[origin.source], line: origin.line, col: origin.col } : null;
    }

    /**
     * The MSD bytes of the last conversion that came from columns `first` to
     * `last` of line `line` of `source`: [{ line, col, length }] in MSD order.
     */
    originsFrom(source, line, first, last) {
        this.module._QbOriginsFrom(ORIGIN_SOURCES.indexOf(source), line, first, last);
        return this.result('OriginRun[]');
    }

    /**
     * Who plays what in the last conversion's score: { channels: [{ channel
     * ("FM1" ... "SCC5", in the MSD file's order), section }], unplayed:
     * [section] }, a section being { name, key (its content key, "CH3"), line,
     * col, length } of its header (line and col from 1) and null for a channel none plays.
     */
    channelMap() {
        this.module._QbChannelMap();
        const map = this.result('ChannelMap');
        return {
            channels: map.channels.map(({ channel, section }) => ({ channel, section: map.sections[section] || null })),
            unplayed: map.unplayed.map((section) => map.sections[section]),
        };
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
        const { sections, drifts } = this.result('Timing');
        for (const section of sections) {
            section.written = section.written || null;
            section.converted = section.converted || null;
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
        const { known, bar, beat, words } = this.result('TimeAt');
        return known ? { bar, beat, words } : null;
    }

    /**
     * The proven fixes of the last conversion's score: with `which` "all",
     * all that can be made at once; with "keep-length", each diagnostic's fix
     * that keeps the length of the notes it joins; else those of the
     * diagnostics meeting bytes `from` to `to`. Each: { diagnostic (its
     * index), offset, length, text (bytes), title }.
     */
    fixes(which, from = 0, to = 0) {
        this.module._QbFixes(Object.hasOwn(FIX_MODES, which) ? FIX_MODES[which] : FIX_MODE_IN_RANGE, from, to);
        return this.result('Fix[]');
    }
}

if (typeof module === 'object' && module.exports) {
    module.exports = { QuillbeatEngine, buildArguments };
}
