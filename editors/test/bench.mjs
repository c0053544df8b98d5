// Benchmark (not a test): how long each editor takes to colour a whole large
// score, the corpus songs in one score of a channel section each. Run:
//   node editors/test/bench.mjs
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { editorsDir, sourceDir, textmateTokens } from './dumps.mjs';

const corpusDir = path.resolve(process.env.QUILLBEAT_CORPUS || path.join(sourceDir, '../shared/corpus/mml'));
let score = '// the corpus songs\n[Settings]\nTitle = corpus\n';
let parts = 0;
for (const dir of [corpusDir, path.join(corpusDir, 'assembled')]) {
    if (!fs.existsSync(dir)) continue;
    for (const name of fs.readdirSync(dir).filter((n) => n.endsWith('.mml')).sort()) {
        for (const m of fs.readFileSync(path.join(dir, name), 'latin1').matchAll(/mml@([^;]*);/gi)) {
            for (const part of m[1].split(',').map((p) => p.replace(/[\r\n]/g, '')).filter(Boolean)) {
                score += `[Part ${++parts}]\n${part}\n`;
            }
        }
    }
}
if (!parts) {
    console.log(`no corpus songs in ${corpusDir}`);
    process.exit(0);
}
const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-bench-')), 'corpus.3mle');
fs.writeFileSync(file, score, 'latin1');
console.log(`score: ${parts} channel sections, ${score.length} bytes, ${score.split('\n').length - 1} lines`);

function timed(label, fn, runs = 3) {
    const times = [];
    for (let i = 0; i < runs; i++) {
        const t0 = performance.now();
        fn();
        times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    console.log(`${label}: median ${times[1].toFixed(0)} ms of ${runs} runs (start-up included)`);
}

const run = (program, args) => {
    const result = spawnSync(program, args, { encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`${program}: ${result.stderr}`);
};
// Vim computes the syntax of the last line, which reads the file from its start.
timed('Vim, syntax of the last line', () => run('vim', ['-N', '-u', 'NONE', '-i', 'NONE', '-es', '--cmd',
    `set rtp^=${path.join(editorsDir, 'vim')}`, '--cmd', 'filetype on', '--cmd', 'syntax on',
    '-c', 'call synID(line("$"), 1, 1)', '-c', 'qa!', file]));
timed('Emacs, font-lock of the whole buffer', () => run('emacs', ['--batch', '-Q', '-l',
    path.join(editorsDir, 'emacs', 'quillbeat-mode.el'), '--eval',
    `(progn (find-file ${JSON.stringify(file)}) (font-lock-ensure))`]));
await textmateTokens('[A]\nc\n');
const t0 = performance.now();
await textmateTokens(score);
console.log(`vscode-textmate, every line: ${(performance.now() - t0).toFixed(0)} ms (in the process)`);
