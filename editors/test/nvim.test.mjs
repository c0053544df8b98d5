// Neovim loads the package from pack/*/start without an error message, and
// its LSP lines start quillbeat-lsp and attach every score of a folder to one
// client.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { exampleScores, msdDefinitions } from './channels.mjs';
import { editorsDir, sourceDir } from './dumps.mjs';

const server = path.resolve(process.env.QUILLBEAT_LSP || path.join(sourceDir, 'build', 'lsp', 'quillbeat-lsp'));

/** A scratch folder whose pack/ holds the package, and the dump file's name in it. */
function packFolder() {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-nvim-'));
    const pack = path.join(scratch, 'pack', 'editors', 'start');
    fs.mkdirSync(pack, { recursive: true });
    fs.symlinkSync(path.join(editorsDir, 'vim'), path.join(pack, 'quillbeat'));
    return { scratch, out: path.join(scratch, 'dump.txt') };
}

function nvim(lsp) {
    const { scratch, out } = packFolder();
    const result = spawnSync('nvim', ['--headless', '-u', 'NONE', '-i', 'NONE', '--cmd', `set packpath=${scratch}`,
        '--cmd', `let g:quillbeat_lsp_program = '${lsp || 'quillbeat-lsp-not-installed'}'`,
        '--cmd', 'packloadall', '--cmd', "lua require('quillbeat').config.settings = { findTempo = true }",
        '--cmd', 'filetype plugin on', '--cmd', 'syntax on',
        '-c', `luafile ${path.join(editorsDir, 'test', 'nvim-load.lua')}`, 'warnings.3mle'], {
        cwd: path.join(sourceDir, 'examples'), encoding: 'utf8', timeout: 60000,
        env: { ...process.env, DUMP_TO: out, QUILLBEAT_LSP: lsp },
    });
    assert.ifError(result.error);
    const seen = Object.fromEntries(fs.readFileSync(out, 'utf8').split('\n').filter(Boolean)
        .map((line) => [line.slice(0, line.indexOf(' ')), line.slice(line.indexOf(' ') + 1)]));
    assert.equal(result.status, 0, `nvim failed: ${JSON.stringify(seen)} ${result.stderr}`);
    return seen;
}

/**
 * Runs a script of editors/test on every example with the server attached;
 * its dump, one block a score, each starting with the score's name.
 */
function dumpOfExamples(script) {
    const { scratch, out } = packFolder();
    const result = spawnSync('nvim', ['--headless', '-u', 'NONE', '-i', 'NONE', '--cmd', `set packpath=${scratch}`,
        '--cmd', `let g:quillbeat_lsp_program = '${server}'`, '--cmd', 'packloadall',
        '--cmd', 'filetype plugin on', '-c', `luafile ${path.join(editorsDir, 'test', script)}`], {
        encoding: 'utf8', timeout: 120000, env: { ...process.env, DUMP_TO: out, SCORES: exampleScores.join('\n') },
    });
    assert.ifError(result.error);
    assert.equal(result.status, 0, `${result.stderr} ${fs.existsSync(out) ? fs.readFileSync(out, 'utf8') : ''}`);
    const blocks = fs.readFileSync(out, 'latin1').split(/^score /m).filter(Boolean);
    assert.equal(blocks.length, exampleScores.length);
    return blocks;
}

test('Neovim loads the package: file type, syntax, comments and compiler, no error', () => {
    const seen = nvim('');
    // Without the server it says so once, for two scores, and what to do.
    const told = 'quillbeat: quillbeat-lsp-not-installed not found; install it or set g:quillbeat_lsp_program';
    assert.deepEqual(seen, {
        filetype: '3mle', syntax: '3mle', commentstring: '// %s', makeprg: 'quillbeat -w $* %:S',
        group: 'quillbeatOctave', errmsg: '(none)', messages: told,
    });
});

test('Neovim starts quillbeat-lsp and attaches the scores of a folder to one client', (t) => {
    if (!fs.existsSync(server)) {
        t.skip(`no language server at ${server} (QUILLBEAT_LSP names another)`);
        return;
    }
    const seen = nvim(server);
    assert.equal(seen.attached, 'true');
    assert.equal(seen.tempo_told, 'true', 'the server did not get findTempo');
    assert.equal(seen.clients, '1');
    assert.equal(seen.second_attached, '1');
    assert.equal(seen.errmsg, '(none)');
});

test(':QuillbeatChannels lists each example\'s channels as its MSD file defines them', (t) => {
    if (!fs.existsSync(server)) {
        t.skip(`no language server at ${server} (QUILLBEAT_LSP names another)`);
        return;
    }
    const blocks = dumpOfExamples('nvim-channels.lua');
    for (const [index, block] of blocks.entries()) {
        const [name, title, ...items] = block.split('\n').filter(Boolean);
        assert.equal(name, path.basename(exampleScores[index]));
        assert.equal(title, `title Channels of ${name}`);
        // "LINE:COL FM1   Melody  CH1", "0:0 FMR   -"
        const channels = items.slice(0, 18).map((item) => {
            const words = item.split(/ +/);
            return `${words[1]} ${words.length > 3 ? words[words.length - 1] : ''}`;
        });
        assert.deepEqual(channels, msdDefinitions(exampleScores[index]), name);
        const lines = fs.readFileSync(exampleScores[index], 'latin1').split('\n');
        for (const item of items.slice(0, 18).filter((entry) => !entry.startsWith('0:'))) {
            const [line, col] = item.split(' ')[0].split(':').map(Number);
            assert.equal(lines[line - 1][col - 1], '[', `${name}: ${item}`);
        }
    }
});

/** "32 bars", "1 bar 2 beats", "3 1/2 beats", "0 bars": `beats` ("N/D") in words, four beats a bar. */
function lengthWords(beats) {
    const [num, den] = beats.split('/').map(BigInt);
    const bars = num / (4n * den);
    const rest = num - bars * 4n * den;
    const words = [];
    if (bars > 0n || rest === 0n) words.push(`${bars} bar${bars === 1n ? '' : 's'}`);
    if (rest !== 0n) {
        const gcd = (a, b) => (b === 0n ? a : gcd(b, a % b));
        const whole = rest / den;
        const part = rest % den;
        const g = gcd(part, den);
        const mixed = [whole > 0n ? `${whole}` : '', part > 0n ? `${part / g}/${den / g}` : ''].filter(Boolean).join(' ');
        words.push(`${mixed} beat${rest <= den ? '' : 's'}`);
    }
    return words.join(' ');
}

test('Neovim shows who plays each section and how long it runs above its header, with no refresh asked, ' +
    'and the drift notes', (t) => {
    if (!fs.existsSync(server)) {
        t.skip(`no language server at ${server} (QUILLBEAT_LSP names another)`);
        return;
    }
    let drifted = 0;
    for (const [index, block] of dumpOfExamples('nvim-lenses.lua').entries()) {
        const [name, ...rest] = block.split('\n').filter(Boolean);
        // The titles are UTF-8 ("·"); the dump is read byte for byte.
        const lenses = rest.filter((line) => /^\d/.test(line)).map((line) => Buffer.from(line, 'latin1').toString('utf8'));
        const timings = rest.filter((line) => line.startsWith('timing ')).map((line) => line.split(' ').slice(1));
        const drifts = rest.filter((line) => line.startsWith('drift '));
        // The lenses are drawn as a remark is, apart from the score's text.
        assert.deepEqual(rest.filter((row) => row.startsWith('drawn ')), ['drawn Comment'], name);
        const lines = fs.readFileSync(exampleScores[index], 'latin1').split(/\r?\n/);
        // A line that holds a [ and a ], in either order, is a section header.
        const headers = lines.flatMap((line, at) => (line.includes('[') && line.includes(']') ? [at + 1] : []));
        assert.deepEqual(lenses.map((lens) => Number(lens.split(' ')[0])), headers, name);
        // A channel section's lens ends in its length as written, as the server counts it.
        const lengths = new Map(timings.map(([line, written]) => [Number(line), written]));
        const players = [];
        for (const lens of lenses) {
            const line = Number(lens.split(' ')[0]);
            const words = lens.slice(lens.indexOf(' ') + 1).split(' · ');
            if (lengths.has(line)) assert.equal(words.pop(), lengthWords(lengths.get(line)), `${name}: ${lens}`);
            players.push(...words.filter((word) => word !== 'not played' && !word.endsWith(', not a channel')));
        }
        // Every channel the MSD file gives a section is named by one lens.
        const played = msdDefinitions(exampleScores[index]).filter((line) => !line.endsWith(' '))
            .map((line) => line.split(' ')[0]).sort();
        assert.deepEqual(players.sort(), played, name);
        // A drift note on each played section of some time that is not as long as the longest.
        const converted = timings.filter(([, , beats]) => beats !== 'null')
            .map(([line, , beats]) => [Number(line), beats.split('/').map(Number)])
            .map(([line, [num, den]]) => [line, num / den]);
        const longest = Math.max(...converted.map(([, beats]) => beats));
        const wanted = converted.filter(([, beats]) => beats > 0 && beats !== longest).map(([line]) => line);
        assert.deepEqual(drifts.map((line) => Number(line.split(' ')[1])), wanted, name);
        for (const drift of drifts) assert.match(drift, /^drift \d+ \[.*\] plays .* shorter than \[.*\], which plays /);
        drifted += drifts.length;
    }
    assert.ok(drifted > 0, 'no example drifts');
});

test('K on a diagnostic in Neovim shows its message first, then the section', (t) => {
    if (!fs.existsSync(server)) {
        t.skip(`no language server at ${server} (QUILLBEAT_LSP names another)`);
        return;
    }
    // warnings.3mle:12:1 is "v20"; 12:5 the "c" behind it, which has no diagnostic.
    for (const [col, first] of [[1, 'V20 is above 15 and is written as V15'], [5, '[Melody]']]) {
        const { scratch, out } = packFolder();
        const result = spawnSync('nvim', ['--headless', '-u', 'NONE', '-i', 'NONE', '--cmd', `set packpath=${scratch}`,
            '--cmd', `let g:quillbeat_lsp_program = '${server}'`, '--cmd', 'packloadall',
            '--cmd', 'filetype plugin on', '-c', `luafile ${path.join(editorsDir, 'test', 'nvim-hover.lua')}`], {
            encoding: 'utf8', timeout: 60000,
            env: { ...process.env, DUMP_TO: out, SCORE: path.join(sourceDir, 'examples', 'warnings.3mle'), LINE: '12', COL: String(col) },
        });
        assert.ifError(result.error);
        assert.equal(result.status, 0, result.stderr);
        // The window shows the markdown as it came, "**" and all.
        const shown = fs.readFileSync(out, 'utf8').split('\n').filter((line) => line.startsWith('hover '))
            .map((line) => line.slice(6).replace(/\*\*/g, '')).filter((line) => line.trim() !== '');
        assert.ok(shown.length > 0, `no hover window at 12:${col}`);
        assert.ok(shown[0].startsWith(first), `12:${col}: ${shown.join(' | ')}`);
        assert.ok(shown.some((line) => line.includes('Melody')), `12:${col}: ${shown.join(' | ')}`);
    }
});
