// The conversion worker: loads the WebAssembly module once, then converts
// each job it is sent and posts the result back, the byte buffers transferred.
'use strict';
importScripts('quillbeat.js', 'engine.js');

const enginePromise = createQuillbeat().then((module) => new QuillbeatEngine(module));

self.onmessage = async (event) => {
    const job = event.data;
    try {
        const engine = await enginePromise;
        const started = performance.now();
        const result = engine.convert(job);
        result.id = job.id;
        result.convertMs = performance.now() - started;
        const transfer = [result.console.buffer];
        if (result.msd) transfer.push(result.msd.buffer);
        self.postMessage(result, transfer);
    } catch (error) {
        self.postMessage({ id: job.id, failure: String(error && error.message || error) });
    }
};
