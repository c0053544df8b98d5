// The WebAssembly converter against the command line: the same files and
// options must give the same MSD bytes, console bytes, exit status and
// diagnostics (as -w writes them), on the examples, on real songs and on the
// inputs where a 32-bit build could differ.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import {
    corpusDir, examples, loadCorpusSongs, loadEngine, loadSongs, makeScore, readExample, readExampleDiagnostics, runNative,
    splitNativeDiagnostics,
} from './support.mjs';

let engine;
before(async () => {
    engine = await loadEngine();
});

function assertSameAsNative(job, label) {
    const result = engine.convert(job);
    const native = runNative(job, result.args);
    assert.equal(result.status, native.status, `${label}: exit status`);
    assert.deepEqual(Buffer.from(result.console), native.stdout, `${label}: console`);
    assert.deepEqual(result.msd && Buffer.from(result.msd), native.msd, `${label}: MSD file`);
    // The records, rendered one after the other, are what -w writes to standard error.
    const rendered = result.diagnostics.map((diagnostic) => diagnostic.rendered).join('') + result.summary;
    assert.equal(rendered, native.stderr.toString('latin1'), `${label}: diagnostics`);
    // The page's counts, taken from the summary line, are those of the list.
    const counted = new Map(result.kindCounts);
    for (const diagnostic of result.diagnostics) counted.set(diagnostic.kind, counted.get(diagnostic.kind) - 1);
    assert.ok([...counted.values()].every((count) => count === 0), `${label}: counts`);
    assert.equal(result.diagnosticCount, result.diagnostics.length, `${label}: count`);
    return result;
}

describe('examples', () => {
    for (const example of examples) {
        test(`${example.name} converts to its committed MSD file`, () => {
            const job = {
                ...example,
                w: true,
                score: readExample(`${example.name}.3mle`),
                scoreName: `${example.name}.3mle`,
                custom: example.custom ? readExample(example.custom) : null,
                customName: example.custom || '',
            };
            const result = engine.convert(job);
            assert.equal(result.status, 0);
            assert.equal(result.outputName, `${example.name}.3mle.msd`);
            assert.deepEqual(Buffer.from(result.msd), readExample(`${example.name}.msd`));
        });
    }

    test('a file named like an option is converted under its name', () => {
        // The names go to the module as names, never through an argument list.
        const example = examples[0];
        const job = {
            ...example,
            w: true,
            score: readExample(`${example.name}.3mle`),
            custom: example.custom ? readExample(example.custom) : null,
        };
        for (const [scoreName, customName] of [['-h', example.custom || ''], ['-w', '-of'], ['-acf', '-rc']]) {
            const result = engine.convert({ ...job, scoreName, customName });
            assert.equal(result.status, 0, scoreName);
            assert.equal(result.outputName, `${scoreName}.msd`);
            assert.deepEqual(Buffer.from(result.msd), readExample(`${example.name}.msd`), scoreName);
        }
    });

    test('the channel map of each example is its MSD file\'s channel definition lines', () => {
        for (const example of examples) {
            const score = readExample(`${example.name}.3mle`);
            engine.convert({ ...example, score, scoreName: `${example.name}.3mle`,
                custom: example.custom ? readExample(example.custom) : null, customName: example.custom || '' });
            const map = engine.channelMap();
            // "FM1=C1,CH1": the channel, and the content key of the section on it.
            const definitions = readExample(`${example.name}.msd`).toString('latin1').split('\r\n')
                .map((line) => /^(FM[1-9]|FMR|PSG[1-3]|SCC[1-5])=(?:.*,)?(CH\d+)?$/.exec(line)).filter(Boolean)
                .map(([, channel, key]) => [channel, key || '']);
            const headers = score.toString('latin1').split('\n').map((line) => line.replace(/\r$/, ''));
            assert.deepEqual(map.channels.map(({ channel, section }) => [channel, section ? section.key : '']), definitions, example.name);
            for (const { section } of map.channels.filter((entry) => entry.section)) {
                const header = headers[section.line - 1].substr(section.col - 1, section.length);
                assert.ok(header.startsWith('[') && header.includes(section.name), `${example.name}: ${header}`);
            }
        }
        engine.convert({ score: Buffer.from('[A]\nc\n' + Array.from({ length: 17 }, (_, i) => `[P${i}]\n`).join('')), scoreName: 's.3mle' });
        const many = engine.channelMap();
        assert.equal(many.channels.length, 18);
        assert.equal(many.channels[6].channel, 'FMR');
        assert.equal(many.channels[6].section, null);
        assert.deepEqual(many.unplayed.map((section) => section.name), ['P16']);
        engine.convert({ score: Buffer.from('c\n[A]\nd\n'), scoreName: 's.3mle' });
        assert.ok(engine.channelMap().channels.every((entry) => entry.section === null));
    });

    test('warnings and unsectioned give their committed diagnostics, with places and kinds', () => {
        const warnings = engine.convert({
            w: true, ft: true, ri: true, score: readExample('warnings.3mle'), scoreName: 'warnings.3mle',
            custom: readExample('warnings.custom'), customName: 'warnings.custom',
        });
        const unsectioned = engine.convert({ w: true, score: readExample('unsectioned.3mle'), scoreName: 'unsectioned.3mle' });
        assert.equal(unsectioned.status, 1);
        assert.equal(unsectioned.msd, null);
        for (const [result, name] of [[warnings, 'warnings'], [unsectioned, 'unsectioned']]) {
            const firstLines = result.diagnostics.map((diagnostic) => diagnostic.rendered.split('\n')[0]);
            const expected = readExampleDiagnostics(name);
            assert.deepEqual([...firstLines, result.summary.replace(/\n$/, '')], expected, name);
            // Each record's fields are the ones its first line names.
            for (const diagnostic of result.diagnostics) {
                const place = diagnostic.line ? `${diagnostic.file}:${diagnostic.line}:${diagnostic.col}` : diagnostic.file;
                const severity = diagnostic.error ? 'error' : 'warning';
                assert.equal(diagnostic.rendered.split('\n')[0],
                    `${place}: ${severity}: ${diagnostic.text} [${diagnostic.kind}]`);
            }
        }
        assert.deepEqual(unsectioned.diagnostics.map((diagnostic) => [diagnostic.kind, diagnostic.line, diagnostic.col, diagnostic.error]),
            [['syntax', 2, 3, true]]);
    });
});

describe('the records of the diagnostics', () => {
    test('give each one\'s fields, its text as its first line shows it, and its place', () => {
        // Keys that name no channel, with a tab, a byte that is no UTF-8 and an "é".
        const custom = Buffer.from('X\tY=v1\n\x83e=v2\n\xc3\xa9=v3\r\nFMR=v4\n=v5\nFM1=v15\n', 'latin1');
        const job = { w: true, score: Buffer.from('[A]\nv20 c&c\n'), scoreName: 'odd.3mle', custom, customName: 'odd names.custom' };
        const result = engine.convert(job);
        // The blocks, rendered one after the other, are the bytes -w writes (UTF-8: an "é" is two bytes).
        const rendered = result.diagnostics.map((diagnostic) => diagnostic.rendered).join('') + result.summary;
        assert.deepEqual(Buffer.from(rendered), runNative(job, result.args).stderr);
        const ignored = (key) => ['odd names.custom', 'custom', `${key} names no channel; the line is ignored`];
        assert.deepEqual(result.diagnostics.map((diagnostic) => [diagnostic.file, diagnostic.kind, diagnostic.text]), [
            ignored('X<09>Y'), ignored('<83>E'), ignored('\u00e9'),
            ['odd names.custom', 'custom', 'FMR takes no custom MML; the line is ignored'],
            ['odd names.custom', 'custom', 'a line without a key names no channel; it is ignored'],
            ['odd.3mle', 'volume', 'V20 is above 15 and is written as V15'],
            ['odd.3mle', 'tie', 'tie & is dropped; the notes around it are played apart'],
        ]);
        const places = [[true, 1, 1, 0], [true, 2, 1, 0], [true, 3, 1, 0], [true, 4, 1, 0], [true, 5, 1, 0],
            [false, 2, 1, 3], [false, 2, 6, 1]];
        assert.deepEqual(result.diagnostics.map((diagnostic) => [diagnostic.line, diagnostic.col, diagnostic.length]),
            places.map(([, line, col, length]) => [line, col, length]));
        assert.deepEqual(result.places.map((place) => [place.custom, place.line, place.col, place.length]), places);
        assert.ok(result.places.every((place) => place.error === false));
        assert.deepEqual(result.kindCounts, [['tie', 1], ['volume', 1], ['custom', 5]]);
        assert.equal(result.diagnosticCount, 7);
        // Asked for later, the same records (their lengths come with their places).
        assert.deepEqual(engine.listed(2, 4), result.diagnostics.slice(2, 6).map(({ length, ...listed }) => listed));
    });

    test('a file whose name the first line shows as <XX> is listed under its own name', () => {
        const result = engine.convert({ w: true, score: Buffer.from('[A]\nv20 c&c\n'), scoreName: 'a\tb.3mle' });
        assert.deepEqual(result.diagnostics.map(({ file, line, kind }) => [file, line, kind]),
            [['a\tb.3mle', 2, 'volume'], ['a\tb.3mle', 2, 'tie']]);
        assert.ok(result.diagnostics[0].rendered.startsWith('a<09>b.3mle:2:1: warning: '));
    });

    test('a diagnostic about a whole file has neither line nor column, and an error is one', () => {
        const tempo = engine.convert({ w: true, ft: true, score: Buffer.from('[A]\nc\n'), scoreName: 'none.3mle' });
        assert.deepEqual(tempo.diagnostics.map(({ file, line, col, kind, error }) => [file, line, col, kind, error]),
            [['none.3mle', 0, 0, 'tempo', false]]);
        assert.deepEqual(tempo.places.map(({ line, col }) => [line, col]), [[0, 0]]);
        const syntax = engine.convert({ w: true, score: Buffer.from('c d\n[A]\ne\n'), scoreName: 'bad.3mle' });
        assert.deepEqual(syntax.diagnostics.map(({ line, col, kind, error }) => [line, col, kind, error]), [[1, 1, 'syntax', true]]);
        assert.equal(syntax.places[0].error, true);
        assert.equal(syntax.summary, 'quillbeat: 0 warnings and 1 error (syntax 1)\n');
    });
});

describe('the same as the command line', () => {
    const optionSets = [
        {},
        { w: true, ft: true, rc: true },
        { w: true, ri: true, v: true, ac: 'V12 L8' },
        { w: true, ft: true, ri: true, custom: Buffer.from('FM1 = v15\r\nfm3=q6\nPSG1=L16\nPSG2=L16\nFMR=T1\n'),
            customName: 'songs.custom' },
    ];

    test('on every corpus song with each option set', (t) => {
        const songs = loadCorpusSongs();
        if (!songs.length) {
            t.skip(`no corpus songs in ${corpusDir} (QUILLBEAT_CORPUS names another folder)`);
            return;
        }
        assert.ok(songs.length > 100, `only ${songs.length} songs found`);
        for (const song of songs) {
            const score = makeScore([song], 0, Math.max(3, song.parts.length));
            optionSets.forEach((options, index) => {
                assertSameAsNative({ ...options, score, scoreName: `${song.name}.3mle` },
                    `${song.name}, option set ${index}`);
            });
        }
    });

    // Shapes where the module's 32-bit sizes, its memory growth or its
    // reading of the bytes could part from the command line.
    const hostile = [
        ['a syntax error', Buffer.from('C4 D4\r\n[A]\r\nC4\r\n')],
        ['an empty score', Buffer.alloc(0)],
        ['bytes after a byte 26', Buffer.from('[A]\nC4&C4\n\x1a[B]\nD8\n')],
        ['bytes above 127 and a lone CR', Buffer.from([0x5b, 0x41, 0x5d, 0x0a, 0x83, 0x65, 0x0d, 0x43, 0xe9, 0x0a])],
        ['twenty channel sections', Buffer.from(
            Array.from({ length: 20 }, (_, n) => `[S${n}]\nT${100 + n} V${n}0 L4. C<<D~EF&F\n`).join(''))],
        ['a 3 MB line with no line feed', Buffer.from(`[A]\n${'C4&C4L8.V99<<~AB@123 '.repeat(150000)}`)],
        ['remarks of every shape', Buffer.from('// top\n[A]\nC /* x */ D\n/* open\nE F\n*/ G\nA // B\n')],
    ];
    for (const [label, score] of hostile) {
        test(label, () => {
            for (const options of optionSets) {
                assertSameAsNative({ ...options, score, scoreName: 'hostile.3mle' }, label);
            }
        });
    }

    test('a 12 MB score, as the memory grows', () => {
        const score = makeScore(loadSongs(), 12 << 20, 17);
        const result = assertSameAsNative({ ft: true, score, scoreName: 'big.3mle' }, 'big score');
        // Most of the score is MML: the MSD file is megabytes too.
        assert.ok(result.msd.length > score.length / 4, `${result.msd.length} bytes`);
    });
});

describe('a long line with many changes', () => {
    // 40,000 diagnostics on one line of 160 KB: -w writes about 12 MB for them.
    const score = Buffer.from(`[A]\n${'c&d v20 '.repeat(20000)}`);
    const job = { w: true, score, scoreName: 'many.3mle' };
    let native;
    before(() => {
        native = splitNativeDiagnostics(runNative(job, ['-w', 'many.3mle']).stderr, ['many.3mle']);
    });

    test('only the listed diagnostics are rendered, with the summary of them all', () => {
        const result = engine.convert({ ...job, listLimit: 100, placeLimit: 300 });
        assert.equal(result.diagnosticCount, 40000);
        assert.equal(result.summary, native.summary);
        assert.deepEqual(result.diagnostics.map((diagnostic) => diagnostic.rendered),
            native.diagnostics.slice(0, 100).map((diagnostic) => diagnostic.rendered));
        // The text handed over is that of the hundred listed, not of all.
        const listedText = result.diagnostics.map((diagnostic) => diagnostic.rendered).join('') + result.summary;
        assert.equal(new TextDecoder().decode(result.errors), listedText);
        assert.equal(result.places.length, 300);
        assert.deepEqual([result.places[299].line, result.places[299].col],
            [native.diagnostics[299].line, native.diagnostics[299].col]);
    });

    // Batches the page asks for later, at the start, in the middle, at the
    // end and past it: each diagnostic the same bytes as -w writes for it.
    const batches = [[0, 1], [100, 100], [19999, 3], [39990, 100], [40000, 5], [50000, 1]];
    for (const [from, count] of batches) {
        test(`diagnostics ${from} to ${from + count} when asked for`, () => {
            engine.convert({ ...job, listLimit: 100 });
            assert.deepEqual(engine.listed(from, count).map((diagnostic) => diagnostic.rendered),
                native.diagnostics.slice(from, from + count).map((diagnostic) => diagnostic.rendered));
        });
    }

    test('a run without -w lists none, and a later one lists its own', () => {
        engine.convert({ ...job, listLimit: 100 });
        const quiet = engine.convert({ score, scoreName: 'many.3mle', listLimit: 100 });
        assert.equal(quiet.errors.length, 0);
        assert.deepEqual(engine.listed(0, 10), []);
        engine.convert({ w: true, score: Buffer.from('[A]\nv99\n'), scoreName: 'one.3mle', listLimit: 100 });
        assert.deepEqual(engine.listed(0, 10).map((diagnostic) => [diagnostic.file, diagnostic.line, diagnostic.kind]),
            [['one.3mle', 2, 'volume']]);
    });
});
