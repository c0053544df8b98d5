// Runs one conversion in the WebAssembly module: builds the command line from
// the page's options, hands over the files as bytes and reads back the result
// block. Loaded by the worker, and by Node.js in the tests.
'use strict';

// Input slots and field order as the module's entry defines them.
const INPUT_SLOT_SCORE = 0;
const INPUT_SLOT_CUSTOM_MML = 1;
const INPUT_SLOT_ARGUMENTS = 2;

/** The arguments the command line would be given for these options. */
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
    text(encoding = 'utf-8') {
        return new TextDecoder(encoding).decode(this.bytesField());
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
     * customName, ft, ri, rc, v, w, ac, encoding }, `encoding` being the one
     * the score's text is shown in (the diagnostics quote it). Returns the exit status, the MSD
     * file (null when none was written), the console bytes, the name the
     * command line writes the MSD file to and the diagnostics.
     */
    convert(job) {
        const args = buildArguments(job);
        const encoder = new TextEncoder();
        const encoded = args.map((arg) => encoder.encode(arg));
        const joined = new Uint8Array(encoded.reduce((size, arg) => size + arg.length + 1, 0));
        let offset = 0;
        for (const arg of encoded) {
            joined.set(arg, offset);
            offset += arg.length + 1;
        }
        this.writeInput(INPUT_SLOT_SCORE, job.score);
        this.writeInput(INPUT_SLOT_CUSTOM_MML, job.custom || new Uint8Array(0));
        this.writeInput(INPUT_SLOT_ARGUMENTS, joined);

        this.module._QbConvert(job.custom ? 1 : 0);
        // HEAPU8 may be a new view after the memory grew during the run.
        const block = this.module.HEAPU8.subarray(
            this.module._QbResultData(),
            this.module._QbResultData() + this.module._QbResultSize());
        const reader = new ResultReader(block);
        const result = { args };
        result.status = reader.number();
        const msdWritten = reader.number() !== 0;
        const msd = reader.bytesField();
        result.msd = msdWritten ? msd : null;
        result.console = reader.bytesField();
        result.outputName = reader.text();
        const count = reader.number();
        result.diagnostics = [];
        for (let index = 0; index < count; ++index) {
            result.diagnostics.push({
                file: reader.text(),
                line: reader.number(),
                col: reader.number(),
                kind: reader.text(),
                error: reader.number() !== 0,
                text: reader.text(job.encoding),
                rendered: reader.text(job.encoding),
            });
        }
        result.summary = reader.text();
        return result;
    }
}

if (typeof module === 'object' && module.exports) {
    module.exports = { QuillbeatEngine, buildArguments };
}
