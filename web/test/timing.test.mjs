// The score's time on the page: the WebAssembly engine's numbers against the
// language server's on every example and corpus song, and the page in
// Chromium showing them at the cursor, in the channel map and as drift notes.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import {
    afterConversion, editorText, examples, fileInput, loadCorpusSongs, loadEngine, openPage, readExample,
    setOptions, sourceDir, usePageSession,
} from './support.mjs';

const serverExe = path.resolve(process.env.QUILLBEAT_LSP || path.join(sourceDir, 'build/lsp/quillbeat-lsp'));

/** quillbeat-lsp on pipes: requests answered, notifications kept; stopped by `close`, or after a minute. */
function startServer(settings) {
    const child = spawn(serverExe, [], { stdio: ['pipe', 'pipe', 'ignore'] });
    const kill = setTimeout(() => child.kill('SIGKILL'), 60000);
    let buffer = Buffer.alloc(0);
    const waiting = new Map();
    const published = new Map();
    const watchers = [];
    child.stdout.on('data', (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        for (;;) {
            const end = buffer.indexOf('\r\n\r\n');
            if (end < 0) return;
            const length = Number(/Content-Length: (\d+)/i.exec(buffer.subarray(0, end).toString())[1]);
            if (buffer.length < end + 4 + length) return;
            const message = JSON.parse(buffer.subarray(end + 4, end + 4 + length).toString());
            buffer = buffer.subarray(end + 4 + length);
            if (message.method === 'textDocument/publishDiagnostics') {
                published.set(message.params.uri, message.params);
                for (const watch of watchers.splice(0)) watch();
            } else if (waiting.has(message.id)) {
                waiting.get(message.id)(message);
                waiting.delete(message.id);
            }
        }
    });
    const send = (message) => {
        const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }));
        child.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
        child.stdin.write(body);
    };
    let nextId = 1;
    const request = (method, params) => new Promise((resolve) => {
        const id = nextId++;
        waiting.set(id, resolve);
        send({ id, method, params });
    });
    const server = {
        request,
        notify: (method, params) => send({ method, params }),
        /** The diagnostics of `uri`, once published. */
        async diagnostics(uri) {
            while (!published.has(uri)) await new Promise((resolve) => watchers.push(resolve));
            return published.get(uri).diagnostics;
        },
        async close() {
            await request('shutdown', null);
            send({ method: 'exit' });
            await new Promise((resolve) => child.once('exit', resolve));
            clearTimeout(kill);
        },
    };
    return request('initialize', { capabilities: {}, initializationOptions: { quillbeat: settings } })
        .then(() => {
            send({ method: 'initialized', params: {} });
            return server;
        });
}

/** A score of a song: its parts, each a channel section. */
function songScore(song) {
    return Buffer.from(['[Settings]', `Title=${song.name}`, ...song.parts.flatMap((part, index) =>
        [`[Voice ${index + 1}]`, part])].join('\n') + '\n', 'latin1');
}

/** The engine's and the server's timing of one score, with the server's drift notes; a few places too. */
async function compare(engine, server, job, label) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-timing-'));
    const scorePath = path.join(dir, job.scoreName);
    fs.writeFileSync(scorePath, job.score);
    if (job.custom) fs.writeFileSync(path.join(dir, job.customName), job.custom);
    const uri = pathToFileURL(scorePath).href;
    // The server takes text, as UTF-8 bytes: the engine gets the same bytes.
    const text = job.score.toString('utf8');
    engine.convert({ ...job, score: Buffer.from(text, 'utf8') });
    server.notify('textDocument/didOpen', { textDocument: { uri, languageId: '3mle', version: 1, text } });
    const pageTiming = engine.timing(4);
    const diagnostics = await server.diagnostics(uri);
    const answer = (await server.request('quillbeat/timing', { textDocument: { uri } })).result;
    assert.deepEqual(pageTiming.sections.map(({ name, line, written, converted }) =>
        ({ name, line: line - 1, written, converted })), answer.sections, `${label}: lengths`);
    assert.deepEqual(pageTiming.drifts.map((drift) => drift.text),
        diagnostics.filter((diagnostic) => diagnostic.code === 'drift').map((diagnostic) => diagnostic.message),
        `${label}: drift notes`);
    // The start of each of the first lines, and a byte into each of those in ASCII.
    const lines = text.split('\n');
    let offset = 0;
    for (let line = 0; line < Math.min(lines.length, 40); offset += Buffer.byteLength(lines[line]) + 1, ++line) {
        const ascii = Buffer.byteLength(lines[line]) === lines[line].length;
        for (const character of ascii ? [0, Math.min(5, lines[line].length)] : [0]) {
            const place = engine.timeAt(offset + character, 4);
            const at = (await server.request('quillbeat/timing',
                { textDocument: { uri }, position: { line, character } })).result.at;
            assert.deepEqual(place && { bar: place.bar, beat: place.beat }, at ?? null, `${label}: line ${line + 1}`);
        }
    }
    server.notify('textDocument/didClose', { textDocument: { uri } });
    fs.rmSync(dir, { recursive: true, force: true });
    return pageTiming;
}

describe('the time of a score, the page against the server', () => {
    let engine;
    before(async () => {
        engine = await loadEngine();
    });

    test('every example, with its options, counts the same on both', async (t) => {
        if (!fs.existsSync(serverExe)) {
            t.skip(`no language server at ${serverExe} (QUILLBEAT_LSP names another)`);
            return;
        }
        let drifts = 0;
        for (const example of examples) {
            const server = await startServer({
                findTempo: Boolean(example.ft), removeInstruments: Boolean(example.ri), customMML: example.ac || '',
                customMMLFile: example.custom || '',
            });
            const job = {
                ...example, w: true, score: readExample(`${example.name}.3mle`), scoreName: `${example.name}.3mle`,
                custom: example.custom ? readExample(example.custom) : null, customName: example.custom || '',
            };
            drifts += (await compare(engine, server, job, example.name)).drifts.length;
            await server.close();
        }
        assert.ok(drifts > 0, 'no example drifts');
    });

    test('every corpus song counts the same on both', async (t) => {
        const songs = loadCorpusSongs();
        if (!songs.length || !fs.existsSync(serverExe)) {
            t.skip(!songs.length ? 'no corpus songs beside the checkout' : `no language server at ${serverExe}`);
            return;
        }
        const server = await startServer({});
        for (const song of songs) {
            const job = { w: true, score: songScore(song), scoreName: `${song.name}.3mle`, custom: null, customName: '' };
            await compare(engine, server, job, song.name);
        }
        await server.close();
    });
});

describe('the time on the page', () => {
    const session = usePageSession({ before, after });

    test('the bar and beat at the cursor, the channels\' lengths and the drift notes', async () => {
        const page = await openPage(session.context, session.server.url);
        const example = examples.find(({ name }) => name === 'warnings');
        await setOptions(page, example);
        await afterConversion(page, () =>
            page.setInputFiles('#custom-file', fileInput(example.custom, readExample(example.custom))));
        await afterConversion(page, () =>
            page.setInputFiles('#score-file', fileInput('warnings.3mle', readExample('warnings.3mle'))));
        await page.waitForFunction(() => document.querySelectorAll('#channel-map li[data-written]').length === 17);
        const rows = await page.$$eval('#channel-map li[data-written]', (items) => items.map((item) =>
            [item.dataset.channel, item.dataset.written, item.dataset.converted, item.querySelector('.length').textContent]));
        const engine = await loadEngine();
        const job = {
            ...example, w: true, score: readExample('warnings.3mle'), scoreName: 'warnings.3mle',
            custom: readExample(example.custom), customName: example.custom,
        };
        engine.convert(job);
        const timing = engine.timing(4);
        const played = timing.sections.slice(0, 17);
        assert.deepEqual(rows.map(([, written, converted]) => [written, converted]),
            played.map(({ written, converted }) => [written, converted]));
        assert.equal(rows[0][3], played[0].written === played[0].converted ? played[0].words
            : `${played[0].words} as written, ${played[0].convertedWords} as converted`);
        const notes = await page.$$eval('#drift-notes li', (items) => items.map((item) => item.textContent));
        assert.deepEqual(notes, timing.drifts.map((drift) => drift.text));
        assert.ok(notes.length > 0);

        // The cursor on the third note of [Bass] ("o3 l4 c c g g"): two beats in.
        const score = await editorText(page, 'score');
        const third = score.indexOf('o3 l4 c c g g') + 'o3 l4 c c '.length;
        const placeAt = async (position) => {
            const shown = await page.textContent('#cursor-time');
            await page.evaluate((at) => {
                const view = window.quillbeat.editors.score;
                view.dispatch({ selection: { anchor: at } });
            }, position);
            return page.waitForFunction((before) => {
                const text = document.getElementById('cursor-time').textContent;
                return text !== before && text;
            }, shown).then((handle) => handle.jsonValue());
        };
        assert.equal(await placeAt(third), 'bar 1, beat 3');
        // Three beats to a bar: the lengths and the place are counted again.
        await page.fill('#beats-per-bar', '3');
        await page.waitForFunction(() => document.getElementById('cursor-time').textContent === 'bar 1, beat 3');
        assert.equal(await placeAt(third + 2), 'bar 2, beat 1');
        const bass = await page.textContent('#channel-map li[data-channel="FM3"] .length');
        assert.equal(bass, '1 bar 1 beat');
        // In the reserved section at the top there is no time.
        assert.equal(await placeAt(0), 'no time here');
        await page.close();
    });
});
