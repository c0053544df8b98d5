// Vim's quickfix list (":make" with the quillbeat compiler) and Emacs's
// compilation buffer (M-x compile) hold exactly the diagnostics of "-w":
// file, line, column, type and text, each whole-file one too. Vim's
// :QuillbeatChannels, through the same program, lists the channels the MSD
// file defines.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { exampleScores, msdDefinitions } from './channels.mjs';
import { editorsDir, sourceDir } from './dumps.mjs';

const program = path.resolve(process.env.QUILLBEAT || path.join(sourceDir, 'build', 'quillbeat'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-diagnostics-'));

// [folder, score, the options it was converted with, its committed diagnostics]
const cases = [
    [path.join(sourceDir, 'examples'), 'warnings.3mle', '-ft -ri -acf warnings.custom', 'warnings.diagnostics'],
    [path.join(sourceDir, 'examples'), 'unsectioned.3mle', '', 'unsectioned.diagnostics'],
    // Remarks that look like diagnostics, quoted under the real ones.
    [path.join(editorsDir, 'test'), 'quoted.3mle', '', 'quoted.diagnostics'],
];

/** The first lines of the committed diagnostics, without the summary. */
function committed(dir, name) {
    return fs.readFileSync(path.join(dir, name), 'utf8').split('\n')
        .filter((line) => line && !line.startsWith('quillbeat: '));
}

function run(program, args, options) {
    const result = spawnSync(program, args, { encoding: 'utf8', timeout: 60000, ...options });
    if (result.error) throw result.error;
    assert.equal(result.status, 0, `${program}: ${result.stderr}${result.stdout}`);
}

function vimQuickfix(dir, score, options) {
    const out = path.join(scratch, `vim-${score}.txt`);
    const pack = path.join(scratch, 'pack', 'editors', 'start');
    if (!fs.existsSync(pack)) {
        fs.mkdirSync(pack, { recursive: true });
        fs.symlinkSync(path.join(editorsDir, 'vim'), path.join(pack, 'quillbeat'));
    }
    run('vim', ['-N', '-n', '-u', 'NONE', '-i', 'NONE', '-es', '--cmd', `set packpath=${scratch}`,
        '--cmd', 'packloadall', '--cmd', 'filetype plugin on', '--cmd', `let g:quillbeat_program = '${program}'`,
        '-c', `let g:make_args = '${options} -of ${path.join(scratch, 'out.msd')}'`, '-c', `let g:dump_to = '${out}'`,
        '-c', `source ${path.join(editorsDir, 'test', 'vim-quickfix.vim')}`, '-c', 'qa!', score], { cwd: dir });
    return fs.readFileSync(out, 'utf8').split('\n').filter(Boolean);
}

function emacsCompilation(dir, score, options, only) {
    const out = path.join(scratch, `emacs-${score}-${only}.txt`);
    run('emacs', ['--batch', '-Q', '-l', path.join(editorsDir, 'emacs', 'quillbeat-mode.el'),
        '-l', path.join(editorsDir, 'test', 'emacs-compile.el')], {
        cwd: dir,
        env: {
            ...process.env, DUMP_TO: out, QUILLBEAT_ONLY: only,
            COMPILE_COMMAND: `${program} -w ${options} -of ${path.join(scratch, 'out.msd')} ${score}`,
        },
    });
    return fs.readFileSync(out, 'utf8').split('\n').filter(Boolean);
}

test('the Vim quickfix list holds every diagnostic, nothing else', () => {
    for (const [dir, score, options, diagnostics] of cases) {
        assert.deepEqual(vimQuickfix(dir, score, options), committed(dir, diagnostics), score);
    }
});

test('Emacs compilation mode finds every diagnostic and jumps to its line and column', async (t) => {
    for (const [label, only] of [["with Emacs's own patterns", '0'], ['with the mode\'s patterns alone', '1']]) {
        await t.test(label, () => {
            for (const [dir, score, options, diagnostics] of cases) {
                assert.deepEqual(emacsCompilation(dir, score, options, only), committed(dir, diagnostics), score);
            }
        });
    }
});

test('Vim\'s :QuillbeatChannels lists each example\'s channels as its MSD file defines them', () => {
    for (const score of exampleScores) {
        const name = path.basename(score);
        const out = path.join(scratch, `vim-channels-${name}.txt`);
        const pack = path.join(scratch, 'pack', 'editors', 'start');
        if (!fs.existsSync(pack)) {
            fs.mkdirSync(pack, { recursive: true });
            fs.symlinkSync(path.join(editorsDir, 'vim'), path.join(pack, 'quillbeat'));
        }
        run('vim', ['-N', '-n', '-u', 'NONE', '-i', 'NONE', '-es', '--cmd', `set packpath=${scratch}`,
            '--cmd', 'packloadall', '--cmd', 'filetype plugin on', '--cmd', `let g:quillbeat_program = '${program}'`,
            '-c', `let g:dump_to = '${out}'`, '-c', `source ${path.join(editorsDir, 'test', 'vim-channels.vim')}`,
            '-c', 'qa!', score]);
        const [title, ...items] = fs.readFileSync(out, 'latin1').split('\n').filter(Boolean);
        assert.equal(title, `title Channels of ${name}`);
        // "LINE:COL FM1   Melody  CH1", "0:0 FMR   -"
        const channels = items.slice(0, 18).map((item) => {
            const words = item.split(/ +/);
            return `${words[1]} ${words.length > 3 ? words[words.length - 1] : ''}`;
        });
        assert.deepEqual(channels, msdDefinitions(score), name);
        assert.match(items[18], /^0:0 Played on no channel:/, name);
        const lines = fs.readFileSync(score, 'latin1').split('\n');
        for (const item of items.filter((entry) => !entry.startsWith('0:'))) {
            const [line, col] = item.split(' ')[0].split(':').map(Number);
            assert.equal(lines[line - 1][col - 1], '[', `${name}: ${item}`);
        }
    }
});
