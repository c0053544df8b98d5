// The highlighting class of every byte of a score, as each editor colours it:
// Vim's syntax groups, Emacs's faces and the TextMate grammar's scopes, put
// into one form through classes.json.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';

const require = createRequire(path.join(path.dirname(fileURLToPath(import.meta.url)), '../vscode/package.json'));
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

export const editorsDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const sourceDir = path.resolve(editorsDir, '..');
export const classes = JSON.parse(fs.readFileSync(path.join(editorsDir, 'classes.json'), 'utf8')).classes;

const byEditor = { vim: new Map(), emacs: new Map(), textmate: new Map() };
for (const entry of classes) {
    for (const editor of Object.keys(byEditor)) {
        for (const name of [entry[editor]].flat()) byEditor[editor].set(name, entry.class);
    }
}

/** Turns runs "name*count" of one editor into one class name per byte ("-" for plain). */
function expand(editor, dumpText) {
    const lines = [];
    for (const row of dumpText.split('\n')) {
        if (!row) continue;
        const [, runs = ''] = row.split('\t');
        const bytes = [];
        for (const run of runs.split(' ').filter(Boolean)) {
            const star = run.lastIndexOf('*');
            const name = run.slice(0, star);
            const cls = byEditor[editor].get(name) ?? '-';
            for (let i = Number(run.slice(star + 1)); i > 0; i--) bytes.push(cls);
        }
        lines.push(bytes);
    }
    return lines;
}

function run(program, args, env) {
    const result = spawnSync(program, args, { encoding: 'utf8', env: { ...process.env, ...env }, timeout: 60000 });
    if (result.error) throw result.error;
    if (result.status !== 0) {
        throw new Error(`${program} exited with ${result.status}: ${result.stderr}${result.stdout}`);
    }
}

function scratch() {
    return path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-editors-')), 'dump.txt');
}

/** Vim: the name of synID() at every byte, the package loaded from pack/editors/start. */
export function vimClasses(file) {
    const out = scratch();
    const pack = path.join(path.dirname(out), 'pack', 'editors', 'start');
    fs.mkdirSync(pack, { recursive: true });
    fs.symlinkSync(path.join(editorsDir, 'vim'), path.join(pack, 'quillbeat'));
    run('vim', ['-N', '-n', '-u', 'NONE', '-i', 'NONE', '-es', '--cmd', 'set encoding=latin1',
        '--cmd', `set packpath=${path.dirname(out)}`, '--cmd', 'packloadall', '--cmd', 'filetype plugin on',
        '--cmd', 'syntax on', '-c', `let g:dump_to = '${out}'`,
        '-c', `source ${path.join(editorsDir, 'test', 'vim-groups.vim')}`, '-c', 'qa!', file]);
    return expand('vim', fs.readFileSync(out, 'latin1'));
}

/** Emacs: the face property of every character of the score read as raw bytes. */
export function emacsClasses(file) {
    const out = scratch();
    run('emacs', ['--batch', '-Q', '-l', path.join(editorsDir, 'emacs', 'quillbeat-mode.el'),
        '--eval', `(let ((coding-system-for-read 'raw-text)) (find-file ${JSON.stringify(file)}))`,
        '--eval', '(unless (eq major-mode (quote quillbeat-mode)) (error "not in quillbeat-mode: %s" major-mode))',
        '-l', path.join(editorsDir, 'test', 'emacs-faces.el')], { DUMP_TO: out });
    return expand('emacs', fs.readFileSync(out, 'latin1'));
}

let registry = null;
async function grammar() {
    if (!registry) {
        const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
        await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
        registry = new vsctm.Registry({
            onigLib: Promise.resolve({
                createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
                createOnigString: (text) => new oniguruma.OnigString(text),
            }),
            loadGrammar: async (scopeName) => {
                if (scopeName !== 'source.3mle') return null;
                const file = path.join(editorsDir, 'vscode', 'syntaxes', '3mle.tmLanguage.json');
                return vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file);
            },
        });
    }
    return registry.loadGrammar('source.3mle');
}

/** The page's editor: the classes of score-classes.js, which its tokenizer gives as `qb-CLASS`. */
export async function pageClasses(file) {
    const { scoreClasses } = await import(path.join(sourceDir, 'web', 'page', 'score-classes.js'));
    return scoreClasses(scoreLines(fs.readFileSync(file, 'latin1')));
}

/** The lines of a score as an editor shows them (LF or CR LF), a byte a character. */
export function scoreLines(text) {
    const lines = text.split('\n').map((line) => line.replace(/\r$/, ''));
    if (lines.length && lines[lines.length - 1] === '') lines.pop();
    return lines;
}

/** vscode-textmate: the scopes of every token, line by line; throws when a line fails. */
export async function textmateTokens(text) {
    const g = await grammar();
    let stack = vsctm.INITIAL;
    const result = [];
    for (const line of scoreLines(text)) {
        const tokens = g.tokenizeLine(line, stack, 10000);
        if (tokens.stoppedEarly) throw new Error(`tokenizing stopped early in: ${line.slice(0, 80)}`);
        stack = tokens.ruleStack;
        result.push({ line, tokens: tokens.tokens });
    }
    return result;
}

/**
 * The colour of every byte of a score under a theme (vscode-textmate's own
 * theme matching of the grammar's scopes): "#RRGGBB" and the font style's
 * bits, line by line. `theme` is { name, settings: [token colour rules] }.
 */
export async function themedColours(text, theme) {
    const g = await grammar();
    registry.setTheme(theme);
    const colourMap = registry.getColorMap();
    let stack = vsctm.INITIAL;
    const result = [];
    for (const line of scoreLines(text)) {
        const { tokens, ruleStack } = g.tokenizeLine2(line, stack, 10000);
        stack = ruleStack;
        const bytes = [];
        for (let i = 0; i < tokens.length; i += 2) {
            const end = i + 2 < tokens.length ? tokens[i + 2] : line.length;
            const metadata = tokens[i + 1];
            const colour = `${colourMap[(metadata & 0xff8000) >>> 15].toUpperCase()}/${(metadata >>> 11) & 0xf}`;
            for (let at = tokens[i]; at < end; at++) bytes.push(colour);
        }
        result.push(bytes);
    }
    return result;
}

/** The TextMate class of every byte: the innermost scope that names a class. */
export async function textmateClasses(file) {
    const lines = [];
    for (const { line, tokens } of await textmateTokens(fs.readFileSync(file, 'latin1'))) {
        const bytes = [];
        for (const token of tokens) {
            const named = [...token.scopes].reverse().find((scope) => byEditor.textmate.has(scope));
            const cls = named ? byEditor.textmate.get(named) : '-';
            for (let i = token.startIndex; i < Math.min(token.endIndex, line.length); i++) bytes.push(cls);
        }
        lines.push(bytes);
    }
    return lines;
}
