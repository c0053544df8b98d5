// Opens a score of one huge line with millions of changes in the page in
// Chromium: `[A]`, then `c&d v20 ` repeated (2,500,000 times by default, 20 MB
// and 5,000,000 diagnostics; the first argument gives another count, the
// second another piece to repeat, such as one with no change). Prints
// whether the tab lived, how long the result took to show, what it shows (the
// MSD file's size, the changes listed and counted), how long the next batch
// of the list took, the peak memory of the page's renderer process (the page
// and its worker), read from /proc, and the worker's WebAssembly memory.
// Exits 1 when the tab crashed or the result was not shown.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { editorText, launchBrowser, openPage, servePage } from '../test/support.mjs';

const repeats = Number(process.argv[2] || 2500000);
const piece = process.argv[3] || 'c&d v20 ';
const WAIT_MS = 300000;

/** The processes under `pid`, as [pid, command line]. */
function descendants(pid) {
    const children = new Map();
    for (const entry of fs.readdirSync('/proc')) {
        if (!/^\d+$/.test(entry)) continue;
        try {
            const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
            const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            if (!children.has(parent)) children.set(parent, []);
            children.get(parent).push(Number(entry));
        } catch {
            // The process ended meanwhile.
        }
    }
    const found = [];
    for (const queue = [pid]; queue.length;) {
        for (const child of children.get(queue.shift()) || []) {
            queue.push(child);
            try {
                found.push([child, fs.readFileSync(`/proc/${child}/cmdline`, 'latin1')]);
            } catch {
                // Ended meanwhile.
            }
        }
    }
    return found;
}

/** VmRSS and VmHWM of a process in MB, or null once it has ended. */
function memoryOf(pid) {
    try {
        const status = fs.readFileSync(`/proc/${pid}/status`, 'latin1');
        const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)[1]) / 1024;
        return { rss: field('VmRSS'), peak: field('VmHWM') };
    } catch {
        return null;
    }
}

// Samples the renderer processes every 50 ms: the largest resident size seen
// and each one's own high-water mark.
function watchRenderers() {
    const peaks = new Map();
    let largestSum = 0;
    const sample = () => {
        let sum = 0;
        for (const [pid, command] of descendants(process.pid)) {
            if (!command.includes('--type=renderer')) continue;
            const memory = memoryOf(pid);
            if (!memory) continue;
            sum += memory.rss;
            peaks.set(pid, Math.max(peaks.get(pid) || 0, memory.peak));
        }
        largestSum = Math.max(largestSum, sum);
    };
    const timer = setInterval(sample, 50);
    return {
        /** The figures so far. */
        now() {
            sample();
            return { largestSum, peak: Math.max(0, ...peaks.values()) };
        },
        stop() {
            sample();
            clearInterval(timer);
            return { largestSum, peak: Math.max(0, ...peaks.values()) };
        },
    };
}

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-huge-'));
const file = path.join(dir, 'huge.3mle');
fs.writeFileSync(file, `[A]\n${piece.repeat(repeats)}`);
const size = fs.statSync(file).size;

const server = await servePage();
const browser = await launchBrowser();
let failed = false;
try {
    const page = await openPage(await browser.newContext(), server.url);
    let crashed = false;
    page.on('crash', () => {
        crashed = true;
    });
    const watch = watchRenderers();
    const before = Number(await page.getAttribute('#status', 'data-done'));
    const started = Date.now();
    await page.setInputFiles('#score-file', file);
    const shown = await Promise.race([
        page.waitForFunction((count) => {
            const status = document.getElementById('status');
            return Number(status.dataset.done) > count && status.dataset.busy === 'false';
        }, before, { timeout: WAIT_MS }).then(() => true, () => false),
        new Promise((resolve) => page.on('crash', () => resolve(false))),
    ]);
    const elapsed = Date.now() - started;
    if (!shown || crashed) {
        const memory = watch.stop();
        console.log(`${(size / 1048576).toFixed(1)} MB score: ${crashed ? 'the tab crashed' : 'no result'} ` +
            `after ${elapsed} ms; renderer peak ${memory.peak.toFixed(0)} MB ` +
            `(largest resident seen ${memory.largestSum.toFixed(0)} MB)`);
        failed = true;
    } else {
        const atShown = watch.now();
        // The worker's WebAssembly memory, which grows to the run's peak and stays.
        const wasmBytes = await page.workers()[0].evaluate(() =>
            enginePromise.then((engine) => engine.module.HEAPU8.length));
        const status = await page.textContent('#status');
        const meaning = await page.textContent('#status-meaning');
        const msdSize = (await editorText(page, 'msd')).length;
        const listed = await page.locator('#diagnostics li').count();
        const summary = await page.textContent('#diagnostic-summary');
        const first = listed ? await page.locator('#diagnostics li').first().textContent() : '';
        const moreStarted = Date.now();
        if (await page.isVisible('#diagnostics-more')) {
            await page.click('#diagnostics-more');
            await page.waitForFunction((count) => document.querySelectorAll('#diagnostics li').length > count,
                listed, { timeout: WAIT_MS });
        }
        const moreMs = Date.now() - moreStarted;
        const listedAfter = await page.locator('#diagnostics li').count();
        const memory = watch.stop();
        console.log(`${(size / 1048576).toFixed(1)} MB score: shown after ${elapsed} ms, exit status ${status} ("${meaning}"); ` +
            `MSD pane ${msdSize} characters; ${listed} changes listed, "${summary}"; ` +
            `renderer peak ${atShown.peak.toFixed(0)} MB (largest resident seen ${atShown.largestSum.toFixed(0)} MB), ` +
            `the worker's WebAssembly memory ${(wasmBytes / 1048576).toFixed(0)} MB; ` +
            `the next batch in ${moreMs} ms (${listedAfter} listed), renderer peak then ${memory.peak.toFixed(0)} MB ` +
            `(largest resident seen ${memory.largestSum.toFixed(0)} MB)`);
        console.log(`the first change listed:\n${first}`);
        if (crashed) failed = true;
    }
} finally {
    await browser.close();
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
}
if (failed) process.exit(1);
