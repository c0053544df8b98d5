// ]] and [[ in Vim and Neovim go from one section header to the next, as the
// converter reads headers, without the server.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { editorsDir } from './dumps.mjs';

const fixture = path.join(editorsDir, 'test', 'lines.3mle');

function moves(program, extra) {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-sections-'));
    const pack = path.join(scratch, 'pack', 'editors', 'start');
    fs.mkdirSync(pack, { recursive: true });
    fs.symlinkSync(path.join(editorsDir, 'vim'), path.join(pack, 'quillbeat'));
    const out = path.join(scratch, 'dump.txt');
    const result = spawnSync(program, [...extra, '-n', '-u', 'NONE', '-i', 'NONE', '--cmd', `set packpath=${scratch}`,
        '--cmd', 'let g:quillbeat_lsp = 0', '--cmd', 'packloadall', '--cmd', 'filetype plugin on',
        '-c', `let g:dump_to = '${out}'`, '-c', `source ${path.join(editorsDir, 'test', 'vim-sections.vim')}`,
        '-c', 'qa!', fixture], { encoding: 'utf8', timeout: 60000 });
    assert.ifError(result.error);
    assert.equal(result.status, 0, result.stderr);
    return fs.readFileSync(out, 'utf8').trim().split('\n');
}

// The headers of lines.3mle: 4, 15, 16, 18, 20 ("// [Coda]" holds both
// brackets), 21, 25 and 29; none after 29.
const expected = ['gg]] 4', ']] 15', '2]] 18', '[[ 16', 'G[[ 29', 'gg3[[ 1', 'G]] 32', 'ggVj]] 4'];

test('Vim: ]] and [[ go to the section headers', () => {
    assert.deepEqual(moves('vim', ['-N', '-es']), expected);
});

test('Neovim: ]] and [[ go to the section headers', () => {
    assert.deepEqual(moves('nvim', ['--headless']), expected);
});
