// Runs one conversion in the WebAssembly module: hands over the page's
// options, the files and their names as bytes and reads back the result
// block. Loaded by the worker, and by Node.js in the tests.
'use strict';

// The numbers the module's entry shares with this engine, written by the
// build from web/engineslots.json: the input slots, the options' bits, the
// modes of the fixes and the texts an MSD byte can come from.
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
 * The listed diagnostics of a result block, as the module writes them: the
 * bytes -w writes for them and the summary line (`errors`, valid until the
 * next conversion), then a record for each, with the length of its block in
 * those bytes, then the kinds the summary line counts.
 */
function readListed(reader) {
    const decoder = new TextDecoder('utf-8');
    const errors = reader.bytesView();
    const diagnostics = [];
    let start = 0;
    for (let count = reader.number(); count > 0; --count) {
        const size = reader.number();
        const file = reader.text();
        const line = reader.number();
        const col = reader.number();
        const kind = reader.text();
        const error = reader.number() !== 0;
        const text = reader.text();
        const rendered = decoder.decode(errors.subarray(start, start + size));
        start += size;
        diagnostics.push({ file, line, col, kind, error, text, rendered });
    }
    const summary = decoder.decode(errors.subarray(start));
    const kindCounts = [];
    for (let count = reader.number(); count > 0; --count) kindCounts.push([reader.text(), reader.number()]);
    return { errors, diagnostics, summary, kindCounts };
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
        const reader = this.resultReader();
        const result = { args };
        result.status = reader.number();
        const msdWritten = reader.number() !== 0;
        const msd = reader.bytesField();
        result.msd = msdWritten ? msd : null;
        result.console = reader.bytesField();
        result.outputName = reader.text();
        const diagnosticCount = reader.number();
        Object.assign(result, readListed(reader));
        result.diagnosticCount = diagnosticCount;
        result.places = [];
        for (let count = reader.number(); count > 0; --count) {
            result.places.push({
                custom: reader.number() !== 0, line: reader.number(), col: reader.number(), length: reader.number(),
                error: reader.number() !== 0,
            });
        }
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
        return readListed(this.resultReader()).diagnostics;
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
        this.module._QbFixes(Object.hasOwn(FIX_MODES, which) ? FIX_MODES[which] : FIX_MODE_IN_RANGE, from, to);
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
    module.exports = { QuillbeatEngine, buildArguments };
}
