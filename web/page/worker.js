// The conversion worker: loads the WebAssembly module once, then converts
// each job it is sent and posts the result back, the byte buffers
// transferred. The module keeps the diagnostics of the last conversion, and
// the worker hands them out a batch at a time when asked for more.
'use strict';
// Started from the page in one file, the worker has its scripts in its own
// text and is handed the module's bytes (see startworker.js); else they lie
// beside it.
const inlined = self.quillbeatInlined;
if (!inlined) importScripts('quillbeat.js', 'engine.js');

const enginePromise = createQuillbeat(inlined ? { wasmBinary: inlined.wasm } : {})
    .then((module) => new QuillbeatEngine(module));
let last = null;

function convert(job) {
    return enginePromise.then((engine) => {
        const started = performance.now();
        // The module's last run is this one from now on, even when it fails.
        last = null;
        // The page lists the first batch, and underlines the places of more.
        const result = engine.convert({ ...job, listLimit: job.batch, placeLimit: job.marked });
        last = { id: job.id };
        delete result.errors;
        result.type = 'converted';
        result.id = job.id;
        result.convertMs = performance.now() - started;
        const transfer = [result.console.buffer];
        if (result.msd) transfer.push(result.msd.buffer);
        self.postMessage(result, transfer);
    });
}

// Lookups in the last conversion: where an MSD byte came from, the MSD bytes
// a piece of a source became, proven fixes, the channel map, the time. Answered only for
// conversion `id`.
function lookUp(engine, request) {
    if (!last || last.id !== request.id) return { type: request.type, id: request.id, stale: true };
    const answer = { type: request.type, id: request.id, tag: request.tag };
    if (request.type === 'origin') {
        answer.origins = request.places.map((place) => engine.originAt(place.line, place.col));
    } else if (request.type === 'diagnostic') {
        answer.diagnostic = engine.listed(request.index, 1)[0];
    } else if (request.type === 'channels') {
        answer.map = engine.channelMap();
    } else if (request.type === 'timing') {
        answer.timing = engine.timing(request.beatsPerBar);
    } else if (request.type === 'time-at') {
        answer.place = engine.timeAt(request.offset, request.beatsPerBar);
    } else if (request.type === 'origins-from') {
        answer.runs = request.pieces.flatMap((piece) =>
            engine.originsFrom(request.source, piece.line, piece.first, piece.last));
    } else {
        answer.fixes = engine.fixes(request.which, request.from, request.to);
    }
    return answer;
}

// Diagnostics `from` to `from + batch` of conversion `id`, if it was the last.
function listMore(engine, request) {
    if (!last || last.id !== request.id) return;
    self.postMessage({ type: 'more', id: request.id, diagnostics: engine.listed(request.from, request.batch) });
}

self.onmessage = async (event) => {
    const message = event.data;
    try {
        if (message.type === 'more') {
            listMore(await enginePromise, message);
        } else if (['origin', 'origins-from', 'fixes', 'diagnostic', 'channels', 'timing', 'time-at']
            .includes(message.type)) {
            self.postMessage(lookUp(await enginePromise, message));
        } else {
            await convert(message);
        }
    } catch (error) {
        self.postMessage({ type: message.type || 'converted', id: message.id, tag: message.tag,
            failure: String((error && error.message) || error), diagnostics: [] });
    }
};
