// Measures the page in Chromium on scores made of the corpus songs: the time
// of one conversion of a 100 KB score (median of 20 after a warm-up), how
// long the colours of a 1 MB score take after its text shows, and how long
// input events wait while a 10 MB score is opened and converted.
// Prints the figures; exits 1 when a target is missed.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { afterConversion, launchBrowser, loadSongs, makeScore, openPage, servePage } from '../test/support.mjs';

const SMALL_SIZE = 100 * 1024;
const LARGE_SIZE = 10 * 1024 * 1024;
const WARM_UP_RUNS = 5;
const MEASURED_RUNS = 20;
const COLOURED_SIZE = 1024 * 1024;
const SMALL_TARGET_MS = 20;
const COLOURS_TARGET_MS = 100;
const RESPONSE_TARGET_MS = 100;

function median(values) {
    const sorted = [...values].sort((left, right) => left - right);
    const middle = sorted.length >> 1;
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function scoreFile(name, bytes) {
    return { name, mimeType: 'application/octet-stream', buffer: bytes };
}

async function measureSmall(page, score) {
    await afterConversion(page, () => page.setInputFiles('#score-file', scoreFile('small.3mle', score)));
    const pageMs = [];
    const convertMs = [];
    for (let run = 0; run < WARM_UP_RUNS + MEASURED_RUNS; ++run) {
        await afterConversion(page, () => page.click('#opt-rc'));
        if (run < WARM_UP_RUNS) continue;
        pageMs.push(Number(await page.getAttribute('#status', 'data-ms')));
        convertMs.push(Number(await page.getAttribute('#status', 'data-convert-ms')));
    }
    return { page: median(pageMs), convert: median(convertMs), worst: Math.max(...pageMs) };
}

/** A score of about `size` bytes: a section per part of the songs, the part on one line. */
function longLineScore(songs, size) {
    const sections = ['[Settings]', 'Title = long lines'];
    for (let length = 0, round = 0; length < size; ++round) {
        for (const song of songs) {
            for (const [index, part] of song.parts.entries()) {
                const text = `[${song.name} ${index + 1} ${round + 1}]\r\n${part}`;
                sections.push(text);
                length += text.length + 2;
            }
            if (length >= size) break;
        }
    }
    return Buffer.from(sections.join('\r\n'), 'latin1');
}

// A score opened in a fresh page: when the first line of its text is drawn,
// and when the first of its colours is; the median of three.
async function measureColours(context, url, score) {
    const delays = [];
    for (let run = 0; run < 3; ++run) {
        const page = await openPage(context, url);
        await page.evaluate(() => {
            window.seen = {};
            const content = document.getElementById('score');
            new MutationObserver(() => {
                const now = performance.now();
                if (!window.seen.text && content.textContent.length > 0) window.seen.text = now;
                if (!window.seen.colour && content.querySelector('[class^="qb-"]')) window.seen.colour = now;
            }).observe(content, { childList: true, subtree: true, characterData: true, attributes: true });
        });
        await afterConversion(page, () => page.setInputFiles('#score-file', scoreFile('coloured.3mle', score)));
        await page.waitForFunction(() => window.seen.colour);
        const seen = await page.evaluate(() => window.seen);
        delays.push(seen.colour - seen.text);
        await page.close();
    }
    return median(delays);
}

// Key presses, one after the other, for as long as the page is busy with the
// large score: the time each takes to be handled, seen from outside (the
// round trip through the browser) and inside (event time to handler).
async function measureResponse(page, score) {
    await page.evaluate(() => {
        window.keyDelays = [];
        window.longTasks = [];
        new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) window.longTasks.push([entry.startTime, entry.duration]);
        }).observe({ type: 'longtask' });
        document.addEventListener('keydown', (event) => {
            window.keyDelays.push(performance.now() - event.timeStamp);
        });
    });
    await page.focus('#opt-ac');
    const before = Number(await page.getAttribute('#status', 'data-done'));
    // The file goes in by its path, as a user picks it; the presses start at once.
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-speed-'));
    const file = path.join(dir, 'large.3mle');
    fs.writeFileSync(file, score);
    const started = Date.now();
    const opening = page.setInputFiles('#score-file', file);
    const roundTrips = [];
    const finished = () => page.evaluate((count) => {
        const status = document.getElementById('status');
        return Number(status.dataset.done) > count && status.dataset.busy === 'false';
    }, before);
    const checks = [];
    for (;;) {
        const asked = performance.now();
        const done = await finished();
        checks.push(performance.now() - asked);
        if (done || Date.now() - started > 120000) break;
        const pressed = performance.now();
        await page.keyboard.press('Shift');
        roundTrips.push(performance.now() - pressed);
    }
    const elapsed = Date.now() - started;
    await opening;
    fs.rmSync(dir, { recursive: true, force: true });
    const insideDelays = await page.evaluate(() => window.keyDelays);
    const longTasks = await page.evaluate(() => window.longTasks.map((task) => task[1]));
    const pageMs = Number(await page.getAttribute('#status', 'data-ms'));
    const convertMs = Number(await page.getAttribute('#status', 'data-convert-ms'));
    return {
        presses: roundTrips.length,
        worstRoundTrip: Math.max(...roundTrips),
        medianRoundTrip: median(roundTrips),
        worstInside: Math.max(...insideDelays),
        worstCheck: Math.max(...checks),
        longestTask: Math.max(0, ...longTasks),
        elapsed, pageMs, convertMs,
    };
}

const songs = loadSongs();
const server = await servePage();
const browser = await launchBrowser();
let failed = false;
try {
    const page = await openPage(await browser.newContext(), server.url);
    const small = makeScore(songs, SMALL_SIZE);
    const smallFigures = await measureSmall(page, small);
    console.log(`${(small.length / 1024).toFixed(1)} KB score, median of ${MEASURED_RUNS} after ` +
        `${WARM_UP_RUNS} warm-up: ${smallFigures.page.toFixed(2)} ms in the page ` +
        `(${smallFigures.convert.toFixed(2)} ms of it in the converter; worst ${smallFigures.worst.toFixed(2)} ms); ` +
        `target under ${SMALL_TARGET_MS} ms`);
    if (!(smallFigures.page < SMALL_TARGET_MS)) failed = true;

    // Lines as the score maker writes them, and each part on one line, as
    // the songs come.
    for (const [label, coloured] of [['lines of 120 bytes', makeScore(songs, COLOURED_SIZE)],
        ['a part a line', longLineScore(songs, COLOURED_SIZE)]]) {
        const coloursMs = await measureColours(page.context(), server.url, coloured);
        console.log(`${(coloured.length / 1048576).toFixed(1)} MB score, ${label}: its colours ` +
            `${coloursMs.toFixed(0)} ms after its text (median of 3); target under ${COLOURS_TARGET_MS} ms`);
        if (!(coloursMs < COLOURS_TARGET_MS)) failed = true;
    }

    const large = makeScore(songs, LARGE_SIZE);
    const response = await measureResponse(page, large);
    console.log(`${(large.length / 1048576).toFixed(1)} MB score: opened and converted in ${response.elapsed} ms ` +
        `(${response.pageMs.toFixed(0)} ms from job to shown, ${response.convertMs.toFixed(0)} ms in the converter); ` +
        `${response.presses} key presses meanwhile, round trip median ${response.medianRoundTrip.toFixed(1)} ms, ` +
        `worst ${response.worstRoundTrip.toFixed(1)} ms, worst wait for the handler ${response.worstInside.toFixed(1)} ms, ` +
        `slowest script call ${response.worstCheck.toFixed(1)} ms, longest page task ${response.longestTask.toFixed(0)} ms; ` +
        `target under ${RESPONSE_TARGET_MS} ms`);
    const worst = Math.max(response.worstRoundTrip, response.worstCheck, response.longestTask);
    if (response.presses < 3 || !(worst < RESPONSE_TARGET_MS)) failed = true;
} finally {
    await browser.close();
    await server.close();
}
if (failed) {
    console.log('page speed: a target was missed');
    process.exit(1);
}
