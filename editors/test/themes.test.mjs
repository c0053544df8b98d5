// The TextMate grammar's scopes through the token colour rules of Dark+,
// Light+ and Monokai: headers, notes, rests, numbers, octave signs, commands
// and remarks each get a colour of their own, every byte of a class the same.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { editorsDir, sourceDir, textmateClasses, themedColours } from './dumps.mjs';

const themesDir = path.join(editorsDir, 'test', 'themes');
const themes = ['dark-plus.json', 'light-plus.json', 'monokai.json']
    .map((name) => JSON.parse(fs.readFileSync(path.join(themesDir, name), 'utf8')));
const files = [path.join(editorsDir, 'test', 'lines.3mle'),
    ...fs.readdirSync(path.join(sourceDir, 'examples')).filter((name) => name.endsWith('.3mle'))
        .map((name) => path.join(sourceDir, 'examples', name))];

// What a musician must tell apart, and the classes of each.
const kinds = {
    headers: ['section'],
    notes: ['note'],
    rests: ['rest'],
    numbers: ['length-number', 'number'],
    'octave signs': ['octave'],
    commands: ['volume', 'length', 'tempo', 'instrument'],
    remarks: ['remark'],
};

/** The colours each class gets under `theme`, over every byte of the files. */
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
    test(`${theme.name}: each kind of thing has a colour of its own`, async () => {
        const seen = await coloursOfClasses(theme);
        const plain = `${theme.settings[0].settings.foreground.toUpperCase()}/0`;
        const kindOfColour = new Map();
        for (const [kind, classes] of Object.entries(kinds)) {
            const colours = new Set(classes.flatMap((cls) => [...(seen.get(cls) || [])]));
            assert.equal(colours.size, 1, `${theme.name}: ${kind} in ${[...colours].join(', ') || 'no byte'}`);
            const [colour] = colours;
            assert.notEqual(colour, plain, `${theme.name}: ${kind} has the plain text's colour`);
            assert.ok(!kindOfColour.has(colour), `${theme.name}: ${kind} and ${kindOfColour.get(colour)} share ${colour}`);
            kindOfColour.set(colour, kind);
        }
        // Ties, dots and tildes are marked too, and keys are not plain text.
        for (const cls of ['tie', 'dot', 'tilde', 'key', 'reserved']) {
            assert.ok(seen.has(cls), `${theme.name}: no ${cls} in the files`);
            assert.ok(!seen.get(cls).has(plain), `${theme.name}: ${cls} has the plain text's colour`);
        }
    });
}
