// Starts the conversion worker: worker.js beside the page, or, when the page
// is one file opened from the disk, the worker made from the texts held in
// that file. There the worker's origin is opaque and can load no script, so
// its text holds them all: the engine, then the module's script (run as a
// script of its own, not strict, as importScripts would), then the worker.

/** The page's conversion worker. */
export function startWorker() {
    const held = document.getElementById('quillbeat-inlined');
    if (!held) return new Worker('worker.js');
    const { worker, module, engine, wasm } = JSON.parse(held.textContent);
    const prelude = `self.quillbeatInlined = { wasm: Uint8Array.from(atob(${JSON.stringify(wasm)}), ` +
        `(c) => c.charCodeAt(0)) };\n(0, eval)(${JSON.stringify(module)});\n`;
    const text = `${engine}\n${prelude}${worker}`;
    return new Worker(URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
}
