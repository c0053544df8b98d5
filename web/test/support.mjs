// What the page's tests and its speed measurement share: where the built page
// and the command line are, the WebAssembly engine in Node.js, a static file
// server on the loopback address, Chromium, and scores made of real songs.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const pageDir = path.resolve(process.env.QUILLBEAT_PAGE_DIR || path.join(sourceDir, 'build-web/page'));
export const nativeExe = path.resolve(process.env.QUILLBEAT_EXE || path.join(sourceDir, 'build/quillbeat'));
export const corpusDir = path.resolve(process.env.QUILLBEAT_CORPUS || path.join(sourceDir, '../shared/corpus/mml'));

// The bundled examples that convert, and the options the README gives for each.
export const examples = [
    { name: 'nocturne', ft: true, custom: 'nocturne.custom' },
    { name: 'march', ft: true, rc: true },
    { name: 'etude', ri: true, ac: 'V12' },
    { name: 'warnings', ft: true, ri: true, custom: 'warnings.custom' },
];

/** The committed diagnostics of an example: the first line of each, then the summary. */
export function readExampleDiagnostics(name) {
    return readExample(`${name}.diagnostics`).toString('latin1').split('\n').filter((line) => line);
}

/**
 * The text -w writes to standard error, split as the page lists it: a block
 * for each diagnostic (its first line, "NAME:LINE:COL: warning: TEXT [KIND]"
 * or "NAME: warning: ..." about a whole file, then the lines quoting the
 * source), each with the line and column its first line names, and the
 * summary line. `names` are the files' names, which start the first lines.
 */
export function splitNativeDiagnostics(bytes, names) {
    const text = new TextDecoder('utf-8').decode(bytes);
    const lines = text.split(/(?<=\n)/);
    const summary = lines.pop() || '';
    const escaped = names.map((name) => name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
    const firstLine = new RegExp(`^(?:${escaped.join('|')})(?::(\\d+):(\\d+))?: (?:warning|error): .* \\[[a-z-]+\\]\n$`);
    const diagnostics = [];
    for (const line of lines) {
        const first = firstLine.exec(line);
        if (first) {
            diagnostics.push({ line: first[1] ? Number(first[1]) : 0, col: first[2] ? Number(first[2]) : 0, rendered: line });
        } else {
            assert.ok(diagnostics.length, `a quoting line before any diagnostic: ${line}`);
            diagnostics[diagnostics.length - 1].rendered += line;
        }
    }
    return { diagnostics, summary };
}

export function readExample(file) {
    return fs.readFileSync(path.join(sourceDir, 'examples', file));
}

/** The engine of the page, on the module the build wrote. */
export async function loadEngine() {
    const createQuillbeat = require(path.join(pageDir, 'quillbeat.js'));
    const { QuillbeatEngine } = require(path.join(pageDir, 'engine.js'));
    // Handed the bytes, the module does not try to fetch a file path.
    const wasmBinary = fs.readFileSync(path.join(pageDir, 'quillbeat.wasm'));
    return new QuillbeatEngine(await createQuillbeat({ wasmBinary }));
}

/**
 * Runs the command line on the same job in a scratch folder: the files get
 * the job's names, and the MSD file the name the command line chooses.
 * `extraFiles` are other files it writes there, read back into `extra`.
 */
export function runNative(job, args, extraFiles = []) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-web-'));
    try {
        fs.writeFileSync(path.join(dir, job.scoreName), job.score);
        if (job.custom) fs.writeFileSync(path.join(dir, job.customName), job.custom);
        const run = spawnSync(nativeExe, args, { cwd: dir, maxBuffer: 1 << 30 });
        if (run.error) throw new Error(`cannot run ${nativeExe}: ${run.error.message}`);
        const msdPath = path.join(dir, `${job.scoreName}.msd`);
        return {
            status: run.status,
            stdout: run.stdout,
            stderr: run.stderr,
            msd: fs.existsSync(msdPath) ? fs.readFileSync(msdPath) : null,
            extra: Object.fromEntries(extraFiles.filter((name) => fs.existsSync(path.join(dir, name)))
                .map((name) => [name, fs.readFileSync(path.join(dir, name))])),
        };
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

const MIME_TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
};

/** Serves the built page on a free loopback port; resolves to { url, close }. */
export function servePage() {
    const server = http.createServer((request, response) => {
        const urlPath = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        const file = path.join(pageDir, urlPath === '/' ? 'index.html' : urlPath);
        if (!file.startsWith(pageDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            'Content-Type': MIME_TYPES[path.extname(file)] || 'application/octet-stream',
            'Cache-Control': 'no-store',
        });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => {
            resolve({
                url: `http://127.0.0.1:${server.address().port}/`,
                close: () => new Promise((done) => server.close(done)),
            });
        });
    });
}

function findOnPath(names) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of names) {
            const candidate = path.join(dir, name);
            if (fs.existsSync(candidate)) return candidate;
        }
    }
    return null;
}

/** Chromium from the PATH (or QUILLBEAT_CHROMIUM), headless, without the network. */
export async function launchBrowser() {
    const { chromium } = await import('playwright-core');
    const executablePath = process.env.QUILLBEAT_CHROMIUM || findOnPath(['chromium', 'chromium-browser']);
    if (!executablePath) throw new Error('no chromium on the PATH (or set QUILLBEAT_CHROMIUM)');
    const args = ['--disable-background-networking', '--disable-component-update',
        '--disable-sync', '--no-first-run'];
    // Chromium refuses to start as root with its sandbox on.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return chromium.launch({ executablePath, args, headless: true });
}

/** Waits until the page has finished at least one conversion after `action`. */
export async function afterConversion(page, action) {
    const before = Number(await page.getAttribute('#status', 'data-done'));
    await action();
    await page.waitForFunction((count) => {
        const status = document.getElementById('status');
        return Number(status.dataset.done) > count && status.dataset.busy === 'false';
    }, before);
}

/** Opens the page and waits for its first conversion (the converter is loaded). */
export async function openPage(context, url) {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => Number(document.getElementById('status').dataset.done) > 0);
    return page;
}

/** The MML strings of the corpus songs: each song a list of channel parts. */
export function loadCorpusSongs() {
    const files = [];
    for (const dir of [corpusDir, path.join(corpusDir, 'assembled')]) {
        if (!fs.existsSync(dir)) continue;
        for (const name of fs.readdirSync(dir).sort()) {
            if (name.endsWith('.mml')) files.push(path.join(dir, name));
        }
    }
    const songs = [];
    for (const file of files) {
        const text = fs.readFileSync(file, 'latin1');
        const parts = [];
        for (const match of text.matchAll(/mml@([^;]*);/gi)) {
            for (const part of match[1].split(',')) {
                const mml = part.replace(/[\r\n]/g, '');
                if (mml) parts.push(mml);
            }
        }
        if (parts.length) songs.push({ name: path.basename(file, '.mml'), parts });
    }
    return songs;
}

/**
 * The channel sections of the bundled example scores, each score a song: the
 * stand-in for real songs where the corpus is not beside the checkout.
 */
export function loadExampleSongs() {
    const songs = [];
    for (const name of fs.readdirSync(path.join(sourceDir, 'examples')).sort()) {
        if (!name.endsWith('.3mle')) continue;
        const text = fs.readFileSync(path.join(sourceDir, 'examples', name), 'latin1');
        const parts = [];
        let part = null;
        for (const line of text.split(/\r?\n/)) {
            const header = /^\s*\[([^\]]*)\]/.exec(line);
            if (header) {
                const reserved = ['SETTINGS', '3MLE EXTENSION'].includes(header[1].toUpperCase());
                part = reserved ? null : [];
                if (part) parts.push(part);
            } else if (part && line.trim() && !line.includes('//') && !line.includes('/*') &&
                !line.includes('*/')) {
                part.push(line.trim());
            }
        }
        const mml = parts.map((lines) => lines.join(' ')).filter((text) => text);
        if (mml.length) songs.push({ name: path.basename(name, '.3mle'), parts: mml });
    }
    return songs;
}

/** Real songs to make scores of: the corpus when it is there, else the examples. */
export function loadSongs() {
    const songs = loadCorpusSongs();
    if (songs.length) return songs;
    console.log(`no corpus songs in ${corpusDir}; scores are made of the examples instead`);
    return loadExampleSongs();
}

/**
 * A score of at least `size` bytes: the songs' parts dealt out round the
 * channel sections in order, in data lines of at most 120 bytes, with a
 * remark naming each song.
 */
export function makeScore(songs, size, channelCount = 9) {
    if (!songs.length) throw new Error(`no songs found in ${corpusDir}`);
    const channels = Array.from({ length: channelCount }, () => []);
    let total = 0;
    for (let round = 0; total < size; ++round) {
        for (const song of songs) {
            song.parts.forEach((part, index) => {
                const lines = channels[index % channelCount];
                const remark = `// ${song.name} part ${index + 1} (${round + 1})`;
                lines.push(remark);
                total += remark.length + 2;
                for (let start = 0; start < part.length; start += 120) {
                    const line = part.slice(start, start + 120);
                    lines.push(line);
                    total += line.length + 2;
                }
            });
            if (total >= size) break;
        }
    }
    const sections = ['[Settings]', 'Title=Corpus songs', ''];
    channels.forEach((lines, index) => {
        sections.push(`[Channel${index + 1}]`, ...lines, '');
    });
    return Buffer.from(sections.join('\r\n'), 'latin1');
}

/// The page served and a browser opened once for the tests of a file, closed
/// after them; `session.server` and `session.context` are set in `before`.
export function usePageSession(hooks) {
    const session = {};
    let browser;
    hooks.before(async () => {
        session.server = await servePage();
        browser = await launchBrowser();
        session.context = await browser.newContext({ acceptDownloads: true });
    });
    hooks.after(async () => {
        await browser?.close();
        await session.server?.close();
    });
    return session;
}

/// Where the tests put their screenshots: `QUILLBEAT_SHOTS`, or beside the page.
export const screenshotDir = path.resolve(
    process.env.QUILLBEAT_SHOTS || path.join(pageDir, '..', 'screenshots'));

/** The text of an editor of the page: `score`, `custom` or `msd`. */
export function editorText(page, name) {
    return page.evaluate((editor) => window.quillbeat.editors[editor].state.sliceDoc(), name);
}

/** The selection of an editor, [from, to]. */
export function editorSelection(page, name) {
    return page.evaluate((editor) => {
        const { from, to } = window.quillbeat.editors[editor].state.selection.main;
        return [from, to];
    }, name);
}

/** A file for a file input of the page. */
export function fileInput(name, bytes) {
    return { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) };
}

/** Sets the option controls to `options` ({ ft, ri, rc, v, ac }), each change converted. */
export async function setOptions(page, options) {
    for (const flag of ['ft', 'ri', 'rc', 'v']) {
        if (Boolean(options[flag]) !== await page.isChecked(`#opt-${flag}`)) {
            await afterConversion(page, () => page.click(`#opt-${flag}`));
        }
    }
    if ((options.ac || '') !== await page.inputValue('#opt-ac')) {
        await afterConversion(page, () => page.fill('#opt-ac', options.ac || ''));
    }
}

/**
 * Opens an example as a user does: its options set, its custom MML file (or
 * none) and its score given through the file inputs.
 */
export async function openExample(page, example) {
    await setOptions(page, example);
    if (example.custom) {
        await afterConversion(page, () =>
            page.setInputFiles('#custom-file', fileInput(example.custom, readExample(example.custom))));
    } else if (await editorText(page, 'custom') !== '') {
        await afterConversion(page, () => page.click('#custom-clear'));
    }
    const score = `${example.name}.3mle`;
    await afterConversion(page, () => page.setInputFiles('#score-file', fileInput(score, readExample(score))));
}

/** The file the download button gives: its suggested name and bytes. */
export async function download(page) {
    const [saved] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const chunks = [];
    for await (const chunk of await saved.createReadStream()) chunks.push(chunk);
    return { name: saved.suggestedFilename(), bytes: Buffer.concat(chunks) };
}
