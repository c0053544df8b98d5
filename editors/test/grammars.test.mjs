// The page and the three grammars colour scores alike, byte for byte, and as the converter
// reads their lines; the TextMate grammar tokenizes every example and corpus
// score.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import {
    editorsDir, emacsClasses, pageClasses, scoreLines, sourceDir, textmateClasses, textmateTokens, vimClasses,
} from './dumps.mjs';

const fixture = path.join(editorsDir, 'test', 'lines.3mle');
const examples = fs.readdirSync(path.join(sourceDir, 'examples')).filter((name) => name.endsWith('.3mle'))
    .sort().map((name) => path.join(sourceDir, 'examples', name));
const corpusDir = path.resolve(process.env.QUILLBEAT_CORPUS || path.join(sourceDir, '../shared/corpus/mml'));

// [file, line, text on the line (its first occurrence, or [text, n] for the
// n-th), class of every byte of that text]
const places = [
    [fixture, 1, '// a remark before the first header', 'remark'],
    [fixture, 2, '  ', '-'],
    [fixture, 2, 't120 o4 cde', 'error'],
    [fixture, 3, '/* a remark alone */', 'error'],
    [fixture, 4, '[Lead]', 'section'],
    [fixture, 5, 't120', 'tempo'],
    [fixture, 5, 'o4', 'octave'],
    [fixture, 5, 'l8', 'length'],
    [fixture, 5, 'c+4', ['note', 'note', 'length-number']],
    [fixture, 5, '.', 'dot'],
    [fixture, 5, 'd-16', ['note', 'note', 'length-number', 'length-number']],
    [fixture, 5, 'e#', 'note'],
    [fixture, 5, '&', 'tie'],
    [fixture, 5, 'r4', ['rest', 'length-number']],
    [fixture, 5, '>', 'octave'],
    [fixture, 5, '<', 'octave'],
    [fixture, 6, 'v15', 'volume'],
    [fixture, 6, '@12', 'instrument'],
    [fixture, 6, '~5', 'tilde'],
    [fixture, 6, ['12', 1], 'number'],
    [fixture, 7, 'cde', 'note'],
    [fixture, 7, '/* x */', 'remark'],
    [fixture, 7, 'fg', 'note'],
    [fixture, 7, ' /* y */ ', '-'],
    [fixture, 7, ['a', 0], 'note'],
    [fixture, 8, 'Name ', 'key'],
    [fixture, 8, ['=', 0], 'equals'],
    [fixture, 8, 'c', 'note'],
    [fixture, 8, ['=', 1], '-'],
    [fixture, 8, 'd', 'note'],
    [fixture, 9, '=', 'equals'],
    [fixture, 9, 'e', 'note'],
    [fixture, 10, '/*/', 'remark'],
    [fixture, 10, 'cd', 'note'],
    [fixture, 11, '/**/', 'remark'],
    [fixture, 11, 'ef', 'note'],
    [fixture, 12, 'x=y ', '-'],
    [fixture, 12, '/* z', 'remark'],
    [fixture, 13, 'c // the MML in front is dropped', 'remark'],
    [fixture, 14, 'a remark that does not hide */', 'remark'],
    [fixture, 14, ' c', ['-', 'note']],
    [fixture, 15, '] ', '-'],
    [fixture, 15, '[settings', 'reserved'],
    // The first "]" stands in front of the first "[": the name runs to the end.
    [fixture, 16, '[Chan] x', 'section'],
    [fixture, 17, 'k ', 'key'],
    [fixture, 17, 'v', 'volume'],
    [fixture, 18, '[3mle  extension]', 'section'],
    [fixture, 19, 'v', 'volume'],
    [fixture, 20, '// ', '-'],
    [fixture, 20, '[Coda]', 'section'],
    [fixture, 21, '[ Settings ]', 'reserved'],
    [fixture, 21, ' trailing', '-'],
    [fixture, 22, 'Tempo ', 'key'],
    [fixture, 22, '=', 'equals'],
    // A reserved section's value that is MML is coloured as MML; any other is a value.
    [fixture, 22, '= T', ['equals', '-', 'tempo']],
    [fixture, 22, 'T132 c', ['tempo', 'tempo', 'tempo', 'tempo', '-', 'note']],
    [fixture, 23, 'k=c // x', 'remark'],
    [fixture, 24, '/* a */', 'remark'],
    [fixture, 24, ' k = c', '-'],
    // The name is "A[SETTINGS": a channel section.
    [fixture, 25, '[a[settings]', 'section'],
    [fixture, 26, 'v', 'volume'],
    // A "*/" in front of the "/*" closes nothing: the remark is "/* x */".
    [fixture, 27, '*/ ', '-'],
    [fixture, 27, 'c', 'note'],
    [fixture, 27, '/* x */', 'remark'],
    [fixture, 27, 'd4', ['note', 'length-number']],
    // A note given by its number is a note as a whole.
    [fixture, 28, 'o4 n82 c', ['octave', 'octave', '-', 'note', 'note', 'note', '-', 'note']],
    [fixture, 29, '[Settings]', 'reserved'],
    [fixture, 30, 'Title ', 'key'],
    [fixture, 30, '= B', ['equals', '-', 'value']],
    [fixture, 30, 'Bad Day', 'value'],
    [fixture, 30, 'Day  ', ['value', 'value', 'value', '-', '-']],
    [fixture, 31, '1', 'value'],
    [fixture, 32, '=  t120 n60 ', ['equals', '-', '-', 'tempo', 'tempo', 'tempo', 'tempo', '-', 'note', 'note', 'note', '-']],
    [path.join(sourceDir, 'examples', 'warnings.3mle'), 16, 'l16 e&d c2', ['length', 'length', 'length', '-', 'note', 'tie', 'note', '-', 'note', 'length-number']],
    [path.join(sourceDir, 'examples', 'warnings.3mle'), 17, '*/', 'remark'],
    [path.join(sourceDir, 'examples', 'warnings.3mle'), 67, '[Coda]', 'section'],
    [path.join(sourceDir, 'examples', 'march.3mle'), 2, 'Title ', 'key'],
    [path.join(sourceDir, 'examples', 'unsectioned.3mle'), 2, 't120 o4 cde', 'error'],
];

function placeRange(file, lineNumber, what) {
    const line = scoreLines(fs.readFileSync(file, 'latin1'))[lineNumber - 1];
    const [text, nth] = Array.isArray(what) ? what : [what, 0];
    let at = -1;
    for (let i = 0; i <= nth; i++) at = line.indexOf(text, at + 1);
    assert.notEqual(at, -1, `${path.basename(file)}:${lineNumber} holds no ${nth + 1}. ${JSON.stringify(text)}`);
    return [at, at + text.length];
}

function checkPlaces(editor, dump) {
    for (const [file, lineNumber, what, expected] of places) {
        const [from, to] = placeRange(file, lineNumber, what);
        const got = dump(file)[lineNumber - 1].slice(from, to);
        const want = Array.isArray(expected) ? expected : Array(to - from).fill(expected);
        assert.deepEqual(got, want, `${editor}, ${path.basename(file)}:${lineNumber}: ${JSON.stringify(what)}`);
    }
}

function cached(fn) {
    const seen = new Map();
    return (file) => {
        if (!seen.has(file)) seen.set(file, fn(file));
        return seen.get(file);
    };
}

const vim = cached(vimClasses);
const emacs = cached(emacsClasses);
const textmateByFile = new Map();
for (const file of [fixture, ...examples]) textmateByFile.set(file, await textmateClasses(file));
const textmate = (file) => textmateByFile.get(file);
const pageByFile = new Map();
for (const file of [fixture, ...examples]) pageByFile.set(file, await pageClasses(file));
const page = (file) => pageByFile.get(file);

test('each editor gives the expected class at chosen places', async (t) => {
    await t.test('Vim (synID)', () => checkPlaces('vim', vim));
    await t.test('Emacs (face)', () => checkPlaces('emacs', emacs));
    await t.test('TextMate (scopes)', () => checkPlaces('textmate', textmate));
    await t.test('the page (qb- classes)', () => checkPlaces('page', page));
});

test('the page, Vim, Emacs and the TextMate grammar give every byte the same class', () => {
    for (const file of [fixture, ...examples]) {
        const lineCount = scoreLines(fs.readFileSync(file, 'latin1')).length;
        const dumps = { vim: vim(file), emacs: emacs(file), textmate: textmate(file), page: page(file) };
        for (const [editor, dump] of Object.entries(dumps)) {
            assert.equal(dump.length, lineCount, `${editor} saw another number of lines in ${file}`);
        }
        for (let i = 0; i < lineCount; i++) {
            const where = `${path.basename(file)}:${i + 1}`;
            assert.deepEqual(dumps.emacs[i], dumps.vim[i], `Emacs and Vim differ at ${where}`);
            assert.deepEqual(dumps.textmate[i], dumps.vim[i], `TextMate and Vim differ at ${where}`);
            assert.deepEqual(dumps.page[i], dumps.vim[i], `the page and Vim differ at ${where}`);
        }
    }
});

/** Scores made of the corpus songs: one channel section per part. */
function corpusScores() {
    const scores = [];
    for (const dir of [corpusDir, path.join(corpusDir, 'assembled')]) {
        if (!fs.existsSync(dir)) continue;
        for (const name of fs.readdirSync(dir).sort().filter((n) => n.endsWith('.mml'))) {
            const text = fs.readFileSync(path.join(dir, name), 'latin1');
            const parts = [...text.matchAll(/mml@([^;]*);/gi)].flatMap((m) => m[1].split(','))
                .map((part) => part.replace(/[\r\n]/g, '')).filter(Boolean);
            if (!parts.length) continue;
            const sections = parts.map((part, i) => `[Part ${i + 1}]\n${part}\n`).join('');
            scores.push({ name, text: `// ${name}\n[Settings]\nTitle = ${name}\n\n${sections}` });
        }
    }
    return scores;
}

test('the TextMate grammar tokenizes every example and corpus score', async (t) => {
    for (const file of examples) {
        const lines = await textmateTokens(fs.readFileSync(file, 'latin1'));
        assert.ok(lines.length > 0, file);
    }
    const scores = corpusScores();
    if (!scores.length) {
        t.skip(`no corpus songs in ${corpusDir} (QUILLBEAT_CORPUS names another folder)`);
        return;
    }
    for (const { name, text } of scores) {
        const lines = await textmateTokens(text);
        // The header of a part, and its MML: the first byte of a part is never plain.
        const header = lines.findIndex(({ line }) => line === '[Part 1]');
        assert.ok(header > 0, name);
        assert.ok(lines[header].tokens[0].scopes.includes('markup.heading.section.3mle'), name);
        const mml = lines[header + 1].tokens[0].scopes;
        assert.ok(mml.includes('meta.section.channel.3mle') && mml.length > 2, `${name}: ${mml}`);
        assert.ok(lines[2].tokens[0].scopes.includes('entity.name.function.key.3mle'), name);
    }
});
