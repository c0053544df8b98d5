// The TextMate grammar's scopes through the token colour rules of Dark+,
// Light+ and Monokai: every byte of a class the same colour, a note and its
// length apart, and in Dark+ and Light+ the classes a musician must tell
// apart at least ΔE 20 from each other, but for the pairs these themes
// cannot part (listed below, with the reason).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { closePairs, deltaE, MEASURED_CLASSES } from './colours.mjs';
import { editorsDir, sourceDir, textmateClasses, themedColours } from './dumps.mjs';

const themesDir = path.join(editorsDir, 'test', 'themes');
const themes = ['dark-plus.json', 'light-plus.json', 'monokai.json']
    .map((name) => JSON.parse(fs.readFileSync(path.join(themesDir, name), 'utf8')));
const files = [path.join(editorsDir, 'test', 'lines.3mle'),
    ...fs.readdirSync(path.join(sourceDir, 'examples')).filter((name) => name.endsWith('.3mle'))
        .map((name) => path.join(sourceDir, 'examples', name))];

// Dark+ has 12 foreground colours apart from the plain text's and the
// remarks', Light+ 14 of which some lie within ΔE 20 of each other: 14
// classes cannot all be 20 apart. These pairs share a colour or come close;
// each is of two classes that never stand side by side (a header and MML, a
// key and MML, a tie and a reserved value), or a header parted by its bold.
const allowedPairs = {
    'Dark+': [
        ['length-number', 'key', 'a key stands in front of the = only'],
        ['tie', 'value', 'a value is in a reserved section, a tie in MML'],
        ['octave', 'section', 'the header is bold, on a line of its own'],
        ['volume', 'key', 'a key stands in front of the = only'],
        ['length', 'reserved', 'the header is on a line of its own'],
    ],
    'Light+': [
        ['tie', 'value', 'a value is in a reserved section, a tie in MML'],
        ['octave', 'instrument', 'Light+ gives the keyword and character-class scopes one blue'],
        ['tempo', 'section', 'the header is bold, on a line of its own'],
        ['length', 'reserved', 'the header is on a line of its own'],
    ],
};

// Monokai colours no regular-expression constant and no tag punctuation:
// the dot and the tempo keep the plain text's colour there.
const plainIn = { Monokai: ['dot', 'tempo'] };

const BOLD = 2;

/** The colours ("#RRGGBB/style") each class gets under `theme`, over every byte of the files. */
async function coloursOfClasses(theme) {
    const seen = new Map();
    for (const file of files) {
        const classes = await textmateClasses(file);
        const colours = await themedColours(fs.readFileSync(file, 'latin1'), theme);
        classes.forEach((line, row) => line.forEach((cls, column) => {
            if (!seen.has(cls)) seen.set(cls, new Set());
            seen.get(cls).add(colours[row][column]);
        }));
    }
    return seen;
}

for (const theme of themes) {
    test(`${theme.name}: one colour a class, a note apart from its length and from plain text`, async (t) => {
        const seen = await coloursOfClasses(theme);
        const plain = theme.settings[0].settings.foreground.toUpperCase();
        const colourOf = {};
        for (const cls of [...MEASURED_CLASSES, 'tilde', 'remark', 'number']) {
            const colours = [...(seen.get(cls) || [])];
            assert.equal(colours.length, 1, `${theme.name}: ${cls} in ${colours.join(', ') || 'no byte'}`);
            [colourOf[cls]] = colours;
            if ((plainIn[theme.name] || []).includes(cls)) continue;
            assert.notEqual(colourOf[cls].split('/')[0], plain, `${theme.name}: ${cls} has the plain text's colour`);
        }
        const note = colourOf.note.split('/')[0];
        assert.ok(deltaE(note, colourOf['length-number'].split('/')[0]) >= 20, `${theme.name}: note and length`);
        assert.ok(deltaE(note, plain) >= 20, `${theme.name}: note and plain text`);
        const allowed = allowedPairs[theme.name];
        if (!allowed) return;

        // The table: every pair of the measured classes, in the theme's colours.
        const colours = Object.fromEntries(MEASURED_CLASSES.map((cls) => [cls, colourOf[cls].split('/')[0]]));
        const { close } = closePairs(colours, 20);
        const key = (a, b) => [a, b].sort().join(' ~ ');
        const allowedKeys = new Set(allowed.map(([a, b]) => key(a, b)));
        assert.deepEqual(close.map(([a, b]) => key(a, b)).sort(), allowed.map(([a, b]) => key(a, b)).sort(),
            `${theme.name}: the pairs closer than ΔE 20: ${close.map(([a, b, d]) => `${a}/${b} ${d.toFixed(1)}`).join(', ')}`);
        const { closest } = closePairs(colours, 0);
        const parted = Object.keys(colours).flatMap((a, i) => Object.keys(colours).slice(i + 1)
            .filter((b) => !allowedKeys.has(key(a, b))).map((b) => [a, b, deltaE(colours[a], colours[b])]))
            .sort((x, y) => x[2] - y[2])[0];
        t.diagnostic(`closest pair ${closest[0]} / ${closest[1]}: ΔE ${closest[2].toFixed(1)}; `
            + `closest of the others ${parted[0]} / ${parted[1]}: ΔE ${parted[2].toFixed(1)}`);
        // Headers stand apart from keys: bold, and not in a key's colour.
        for (const header of ['section', 'reserved']) {
            assert.ok(deltaE(colours[header], colours.key) >= 20, `${theme.name}: ${header} and key`);
        }
        assert.ok(Number(colourOf.section.split('/')[1]) & BOLD, `${theme.name}: a channel header is not bold`);
        // Remarks keep the theme's comment colour, apart from every class.
        for (const cls of MEASURED_CLASSES) {
            assert.ok(deltaE(colours[cls], colourOf.remark.split('/')[0]) >= 20, `${theme.name}: ${cls} and remark`);
        }
    });
}

test('Vim\'s default scheme gives a note and its length two colours, on a dark and a light background', () => {
    const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-vim-colours-')), 'dump.txt');
    const result = spawnSync('vim', ['-N', '-n', '-u', 'NONE', '-i', 'NONE', '-es', '--cmd', 'set t_Co=256',
        '--cmd', `set runtimepath^=${path.join(editorsDir, 'vim')}`, '--cmd', 'filetype plugin on',
        '--cmd', 'syntax on', '-c', `let g:dump_to = '${out}'`,
        '-c', `source ${path.join(editorsDir, 'test', 'vim-colours.vim')}`, '-c', 'qa!',
        path.join(editorsDir, 'test', 'lines.3mle')], { encoding: 'utf8', timeout: 60000 });
    assert.ifError(result.error);
    assert.equal(result.status, 0, result.stderr);
    const rows = fs.readFileSync(out, 'utf8').split('\n').filter(Boolean);
    assert.equal(rows.length, 4, rows.join('\n'));
    for (const row of rows) {
        const [background, mode, note, length] = row.split(' ');
        assert.ok(note && length, `${background} ${mode}: no colour in "${row}"`);
        assert.notEqual(note, length, `${background} ${mode}: a note and its length in ${note}`);
    }
});

test('Emacs\'s default faces give a note and its length colours ΔE 20 apart, on a dark and a light background', () => {
    const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-emacs-colours-')), 'dump.txt');
    // A terminal frame of 256 colours, through script(1)'s pseudo-terminal.
    const command = `emacs -nw -Q -l ${path.join(editorsDir, 'test', 'emacs-colours.el')}`;
    const result = spawnSync('script', ['-qec', command, '/dev/null'], {
        encoding: 'utf8', timeout: 60000, env: {
            ...process.env, TERM: 'xterm-256color', DUMP_TO: out,
            QUILLBEAT_MODE: path.join(editorsDir, 'emacs', 'quillbeat-mode.el'),
        },
    });
    assert.ifError(result.error);
    assert.equal(result.status, 0, result.stderr);
    const colours = {};
    for (const row of fs.readFileSync(out, 'utf8').split('\n').filter(Boolean)) {
        const [background, face, colour] = row.split(' ');
        colours[`${background} ${face}`] = colour;
    }
    for (const background of ['light', 'dark']) {
        const note = colours[`${background} quillbeat-note`];
        const length = colours[`${background} quillbeat-length-number`];
        assert.ok(deltaE(note, length) >= 20, `${background}: note ${note}, length ${length}`);
    }
});
