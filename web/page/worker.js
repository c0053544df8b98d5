// The conversion worker: loads the WebAssembly module once, then converts
// each job it is sent and posts the result back, the byte buffers transferred.
'use strict';
importScripts('quillbeat.js', 'engine.js');

// The page lists this many diagnostics at most; the counts cover them all.
const LISTED_DIAGNOSTIC_LIMIT = 1000;

const enginePromise = createQuillbeat().then((module) => new QuillbeatEngine(module));

function countKinds(diagnostics) {
    const counts = new Map();
    for (const diagnostic of diagnostics) {
        counts.set(diagnostic.kind, (counts.get(diagnostic.kind) || 0) + 1);
    }
    return [...counts].sort((left, right) => right[1] - left[1] || (left[0] < right[0] ? -1 : 1));
}

self.onmessage = async (event) => {
    const job = event.data;
    try {
        const engine = await enginePromise;
        const started = performance.now();
        const result = engine.convert(job);
        result.id = job.id;
        result.convertMs = performance.now() - started;
        result.diagnosticCount = result.diagnostics.length;
        result.kindCounts = countKinds(result.diagnostics);
        result.diagnostics = result.diagnostics.slice(0, LISTED_DIAGNOSTIC_LIMIT);
        const transfer = [result.console.buffer];
        if (result.msd) transfer.push(result.msd.buffer);
        self.postMessage(result, transfer);
    } catch (error) {
        self.postMessage({ id: job.id, failure: String((error && error.message) || error) });
    }
};
