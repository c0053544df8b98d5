// The ERT tests of quillbeat-mode, in Emacs with the site's packages (Eglot),
// and Eglot with quillbeat-lsp: the server gets the mode's settings.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { exampleScores, msdDefinitions } from './channels.mjs';
import { editorsDir, sourceDir } from './dumps.mjs';

test('quillbeat-mode passes its ERT tests', () => {
    const result = spawnSync('emacs', ['--batch', '-L', path.join(editorsDir, 'emacs'),
        '-l', path.join(editorsDir, 'test', 'quillbeat-mode-tests.el'), '-f', 'ert-run-tests-batch-and-exit'],
    { encoding: 'utf8', timeout: 60000 });
    assert.ifError(result.error);
    assert.equal(result.status, 0, result.stderr);
});

test('Eglot starts quillbeat-lsp with the settings of quillbeat-lsp-settings', (t) => {
    const server = path.resolve(process.env.QUILLBEAT_LSP || path.join(sourceDir, 'build', 'lsp', 'quillbeat-lsp'));
    if (!fs.existsSync(server)) {
        t.skip(`no language server at ${server} (QUILLBEAT_LSP names another)`);
        return;
    }
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-eglot-'));
    for (const name of ['warnings.3mle', 'warnings.custom']) {
        fs.copyFileSync(path.join(sourceDir, 'examples', name), path.join(dir, name));
    }
    const out = path.join(dir, 'dump.txt');
    const result = spawnSync('emacs', ['--batch', '-L', path.join(editorsDir, 'emacs'),
        '-l', path.join(editorsDir, 'test', 'emacs-eglot.el')], {
        encoding: 'utf8', timeout: 60000,
        env: { ...process.env, DUMP_TO: out, SCORE: path.join(dir, 'warnings.3mle'), QUILLBEAT_LSP: server },
    });
    assert.ifError(result.error);
    assert.equal(result.status, 0, result.stderr);
    // Every diagnostic of the score that the command line gives with -ft -ri -acf.
    const want = fs.readFileSync(path.join(sourceDir, 'examples', 'warnings.diagnostics'), 'utf8').split('\n')
        .filter((line) => line.startsWith('warnings.3mle'))
        .map((line) => {
            const [, text, kind] = /: warning: (.*) \[([a-z-]+)\]$/.exec(line);
            return `diagnostic quillbeat [${kind}]: ${text}`;
        }).sort();
    const rows = fs.readFileSync(out, 'utf8').split('\n').filter(Boolean);
    const drifts = rows.filter((row) => row.startsWith('diagnostic quillbeat [drift]: '));
    const other = (row) => ['mark ', 'hover ', 'lens '].some((start) => row.startsWith(start)) || drifts.includes(row);
    assert.deepEqual(rows.filter((row) => !other(row)), ['server quillbeat-lsp', ...want]);
    // And the server's drift notes: every played section of the score but the
    // longest, [Melody], is shorter than it.
    assert.equal(drifts.length, 16, drifts.join('\n'));
    for (const drift of drifts) {
        assert.match(drift, /^diagnostic quillbeat \[drift\]: \[[^\]]+\] plays .+: .+ shorter than \[Melody\], which plays /);
    }
    // A warning on one character has a background of its own; a longer one the underline alone.
    const marks = rows.filter((row) => row.startsWith('mark ')).map((row) => row.split(' '));
    assert.ok(marks.some(([, length]) => length === '1'), rows.join('\n'));
    for (const [, length, face] of marks) {
        if (length === '1') assert.equal(face, 'quillbeat-warning-mark');
        else assert.notEqual(face, 'quillbeat-warning-mark');
    }
    // The hover at a diagnostic gives its message first (Eldoc's echo area shows this line).
    assert.deepEqual(rows.filter((row) => row.startsWith('hover ')), ['hover V20 is above 15 and is written as V15']);
    // Behind each header who plays it, drawn as a remark is; the reserved sections named for what they are.
    const score = fs.readFileSync(path.join(sourceDir, 'examples', 'warnings.3mle'), 'latin1').split(/\r?\n/);
    const headers = score.flatMap((line, at) => (line.includes('[') && line.includes(']') ? [at + 1] : []));
    const lenses = rows.filter((row) => row.startsWith('lens ')).map((row) => row.split(' '));
    assert.deepEqual(lenses.map(([, line]) => Number(line)), headers);
    for (const [, line, face] of lenses) assert.equal(face, 'quillbeat-lens', `lens at ${line}`);
    const titles = lenses.map((words) => words.slice(3).join(' '));
    assert.equal(titles[0], 'settings, not a channel');
    assert.ok(titles.includes('3MLE extension, not a channel'), titles.join(' | '));
    // A channel section's lens carries its length as written.
    assert.ok(titles.some((title) => /^FM1 · \d+ bars?/.test(title)), titles.join(' | '));
});

test('M-x quillbeat-channels lists each example\'s channels as its MSD file defines them', (t) => {
    const server = path.resolve(process.env.QUILLBEAT_LSP || path.join(sourceDir, 'build', 'lsp', 'quillbeat-lsp'));
    if (!fs.existsSync(server)) {
        t.skip(`no language server at ${server} (QUILLBEAT_LSP names another)`);
        return;
    }
    const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-channels-')), 'dump.txt');
    const result = spawnSync('emacs', ['--batch', '-L', path.join(editorsDir, 'emacs'),
        '-l', path.join(editorsDir, 'test', 'emacs-channels.el')], {
        encoding: 'utf8', timeout: 120000,
        env: { ...process.env, DUMP_TO: out, SCORES: exampleScores.join(':'), QUILLBEAT_LSP: server },
    });
    assert.ifError(result.error);
    assert.equal(result.status, 0, result.stderr);
    const blocks = fs.readFileSync(out, 'latin1').split(/^score /m).filter(Boolean);
    assert.equal(blocks.length, exampleScores.length);
    for (const [index, block] of blocks.entries()) {
        const [name, title, ...rest] = block.split('\n').filter(Boolean);
        assert.equal(name, path.basename(exampleScores[index]));
        assert.equal(title, `Channels of ${name}`);
        // "FM1   Melody  CH1", "FMR   -": the channel and the key it plays.
        const channels = rest.slice(0, 18).map((line) => {
            const words = line.split(/ +/);
            return `${words[0]} ${words.length > 2 ? words[words.length - 1] : ''}`;
        });
        assert.deepEqual(channels, msdDefinitions(exampleScores[index]), name);
        assert.match(rest[18], /^Played on no channel:/);
        // The first channel's button goes to its section's header.
        const landed = rest.find((line) => line.startsWith('landed ')).slice(7).split(':').map(Number);
        const header = fs.readFileSync(exampleScores[index], 'latin1').split('\n')[landed[0] - 1];
        assert.ok(header.slice(landed[1] - 1).startsWith('['), `${name}: landed on ${header}`);
    }
});
