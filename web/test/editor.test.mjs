// The page's editors in Chromium: the colours of a score, the changes
// underlined at their bytes with their message and proven fix on hover, Fix
// all, and where the MSD bytes came from, against the command line's -map
// read by a source map reader of its own.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { SourceMapConsumer } from 'source-map';

import { closePairs, deltaE, MEASURED_CLASSES, rgbOf } from '../../editors/test/colours.mjs';

import {
    afterConversion, editorSelection, editorText, examples, fileInput, loadCorpusSongs, openPage,
    readExample, runNative, screenshotDir, setOptions, usePageSession,
} from './support.mjs';

const session = usePageSession({ before, after });

/** The contrast ratio of two colours, as WCAG reckons it. */
function contrast(first, second) {
    const luminance = (colour) => {
        const [r, g, b] = rgbOf(colour).map((v) => {
            const c = v / 255;
            return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [dark, light] = [luminance(first), luminance(second)].sort((a, b) => a - b);
    return (light + 0.05) / (dark + 0.05);
}

/** Opens a score (and custom MML file) with its options, as a user does. */
async function openScore(page, options, scoreName, score, customName, custom) {
    await setOptions(page, options);
    if (customName) {
        await afterConversion(page, () => page.setInputFiles('#custom-file', fileInput(customName, custom)));
    } else if (await editorText(page, 'custom') !== '') {
        await afterConversion(page, () => page.click('#custom-clear'));
    }
    await afterConversion(page, () => page.setInputFiles('#score-file', fileInput(scoreName, score)));
}

/**
 * Clicks editor `name` at position `position`, as a user does. The place an
 * MSD byte came from is selected in the score editor, which scrolls the page
 * to it a frame or two later: a click that lands while the page moves is made
 * again, as a user would.
 */
async function clickAt(page, name, position) {
    for (let attempt = 0; attempt < 3; ++attempt) {
        const point = await page.evaluate(async ([editor, at]) => {
            const view = window.quillbeat.editors[editor];
            view.scrollDOM.scrollTop = Math.max(0, view.lineBlockAt(at).top - 40);
            view.dom.scrollIntoView({ block: 'center' });
            await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
            const box = view.coordsAtPos(at, 1);
            return { x: box.left + 1, y: (box.top + box.bottom) / 2 };
        }, [name, position]);
        await page.mouse.click(point.x, point.y);
        const head = await page.evaluate((editor) => window.quillbeat.editors[editor].state.selection.main.head, name);
        if (head === position) return;
    }
}

/** The underlined ranges of editor `name`: [from, to, text] in the document. */
function underlines(page, name) {
    return page.evaluate((editor) => {
        const view = window.quillbeat.editors[editor];
        return [...view.contentDOM.querySelectorAll('.cm-lintRange')].map((element) => {
            const from = view.posAtDOM(element, 0);
            return [from, from + element.textContent.length, element.textContent];
        });
    }, name);
}

async function download(page) {
    const [saved] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const chunks = [];
    for await (const chunk of await saved.createReadStream()) chunks.push(chunk);
    return Buffer.concat(chunks);
}

describe('the score editor', () => {
    test('each kind of token gets its class, lines read as the converter reads them', async () => {
        const page = await openPage(session.context, session.server.url);
        const score = [
            '[Settings]', 'Title = c4 d4', '[Lead] // voice', 't120 o4 l8 c+4.&c8 r2 <d>e ~3 v15 @2',
            'c4 /* quiet d4 */ e4', 'f4 /* opened', 'g4 */ a4', 'cd // remark e4', 'K1=v1 c', '',
        ].join('\n');
        await afterConversion(page, () => page.fill('#score', score));
        const tokens = await page.$$eval('#score .cm-line span[class^="qb-"]', (spans) =>
            spans.map((span) => `${span.className.replace('qb-', '')} ${span.textContent}`));
        // The classes of the editor packages: a command keeps its number, a
        // note or rest its length apart; the text around a header is plain.
        const expected = [
            // A reserved section's value that is MML is coloured as MML.
            'reserved [Settings]', 'key Title ', 'equals =', 'note c', 'length-number 4', 'note d', 'length-number 4',
            'section [Lead]',
            'tempo t120', 'octave o4', 'length l8', 'note c+', 'length-number 4',
            'dot .', 'tie &', 'note c', 'length-number 8', 'rest r', 'length-number 2', 'octave <', 'note d', 'octave >',
            'note e', 'tilde ~3', 'volume v15', 'instrument @2',
            'note c', 'length-number 4', 'remark /* quiet d4 */', 'note e', 'length-number 4',
            'note f', 'length-number 4', 'remark /* opened',
            // The closing line is a remark up to its "*/"; the line between was data.
            'remark g4 */', 'note a', 'length-number 4',
            'remark cd // remark e4',
            'key K1', 'equals =', 'volume v1', 'note c',
        ];
        assert.deepEqual(tokens, expected);
        await page.close();
    });

    // The colours as the browser draws them, in the light and the dark scheme:
    // the classes a musician tells apart at least ΔE 20 from each other, from
    // the text and from remarks; headers bold; every class readable on the
    // editor's background (contrast 4.5:1).
    for (const scheme of ['light', 'dark']) {
        test(`the ${scheme} scheme's classes lie ΔE 20 apart, headers bold`, async (t) => {
            const page = await openPage(session.context, session.server.url);
            await page.emulateMedia({ colorScheme: scheme });
            const score = ['[Settings]', 'Title = Nocturne', '[Lead] // voice',
                't120 o4 l8 c+4.&c8 r2 <d>e ~3 v15 @2 n82', 'c4 /* quiet */ e4', ''].join('\n');
            await afterConversion(page, () => page.fill('#score', score));
            const seen = await page.evaluate(() => {
                const style = (element) => getComputedStyle(element);
                const content = document.querySelector('#score');
                let back = document.querySelector('#score-editor .cm-editor');
                while (back && ['transparent', 'rgba(0, 0, 0, 0)'].includes(style(back).backgroundColor)) {
                    back = back.parentElement;
                }
                const classes = {};
                for (const span of document.querySelectorAll('#score .cm-line span[class^="qb-"]')) {
                    const name = span.className.replace(/^qb-/, '').split(' ')[0];
                    classes[name] ??= new Set();
                    classes[name].add(`${style(span).color}|${style(span).fontWeight}`);
                }
                return {
                    text: style(content).color, back: style(back).backgroundColor,
                    classes: Object.fromEntries(Object.entries(classes).map(([name, set]) => [name, [...set]])),
                };
            });
            const colours = {};
            for (const cls of [...MEASURED_CLASSES, 'remark', 'tilde']) {
                assert.equal(seen.classes[cls]?.length, 1, `${scheme}: ${cls} drawn in ${seen.classes[cls]}`);
                [colours[cls]] = seen.classes[cls][0].split('|');
            }
            const { close, closest } = closePairs({ ...colours, text: seen.text }, 20);
            assert.deepEqual(close.map(([a, b, d]) => `${a}/${b} ${d.toFixed(1)}`), [], scheme);
            t.diagnostic(`${scheme}: closest pair ${closest[0]} / ${closest[1]}, ΔE ${closest[2].toFixed(1)}`);
            for (const [cls, colour] of Object.entries(colours)) {
                assert.ok(contrast(colour, seen.back) >= 4.5, `${scheme}: ${cls} ${colour} on ${seen.back}`);
            }
            for (const header of ['section', 'reserved']) {
                assert.ok(Number(seen.classes[header][0].split('|')[1]) >= 700, `${scheme}: ${header} is not bold`);
            }
            assert.ok(Number(seen.classes.key[0].split('|')[1]) < 700, `${scheme}: a key is bold as a header is`);
            assert.ok(deltaE(colours.note, colours['length-number']) >= 20);
            await page.close();
        });
    }

    // CR LF line ends and a two-byte character before a column: the converter
    // counts bytes of the file, the editor characters of LF lines.
    const marks = Buffer.from('[M\u00e9lodie]\r\nT120 C4 L4. D\r\n// \u00e9\r\n\u00e9 C<<D V20\r\n', 'utf-8');
    const shown = marks.toString('utf-8').replace(/\r\n/g, '\n');

    test('each change is underlined at its bytes after CR LF and a two-byte character', async () => {
        const page = await openPage(session.context, session.server.url);
        await openScore(page, {}, 'marks.3mle', marks);
        const octave = shown.indexOf('<<');
        const volume = shown.indexOf('V20');
        const dot = shown.indexOf('.');
        assert.deepEqual(await underlines(page, 'score'), [
            [dot, dot + 1, '.'],
            [octave, octave + 2, '<<'],
            [volume, volume + 3, 'V20'],
        ]);
        // A marker in the gutter for each line with a change.
        assert.equal(await page.locator('#score-editor .cm-gutter-lint .cm-lint-marker-warning').count(), 2);
        await page.close();
    });

    test('pointing at a change shows its message and its proven fix, which the click makes', async () => {
        const page = await openPage(session.context, session.server.url);
        await openScore(page, {}, 'marks.3mle', marks);
        const before = await download(page);
        await page.hover('#score .cm-lintRange >> text=V20');
        const tooltip = page.locator('.cm-tooltip-lint');
        await tooltip.waitFor();
        assert.match(await tooltip.textContent(), /V20 is above 15 and is written as V15 \[volume\]/);
        const fix = tooltip.locator('button.qb-fix');
        await fix.waitFor();
        assert.match(await fix.textContent(), /V15/);
        await afterConversion(page, () => fix.click());
        // The file's own bytes are edited: its CR LF ends stay.
        assert.deepEqual(await download(page), before);
        assert.equal(await editorText(page, 'score'), shown.replace('V20', 'V15'));
        assert.deepEqual(await page.$$eval('#diagnostics li', (items) => items.map((item) => item.dataset.kind)),
            ['length-dot', 'octave']);
        // A change that no fix proves offers none.
        await page.hover('#score .cm-lintRange >> text=<<');
        await page.locator('.cm-tooltip-lint .qb-fixes').waitFor();
        await page.waitForFunction(() => !document.querySelector('.cm-tooltip-lint .qb-fixes')
            .textContent.startsWith('Looking'));
        const offered = await page.locator('.cm-tooltip-lint button.qb-fix').count();
        const native = runNative({ score: Buffer.from(shown.replace('V20', 'V15').replace('<<', '<')),
            scoreName: 'marks.3mle' }, ['marks.3mle']);
        // Writing << as one < gives the same MSD file: then it is offered.
        assert.equal(offered, native.msd.equals(before) ? 1 : 0);
        await page.close();
    });

    test('Fix all on the example that changes in every way downloads the committed MSD file', async () => {
        const page = await openPage(session.context, session.server.url);
        const example = examples.find((candidate) => candidate.name === 'warnings');
        await openScore(page, example, 'warnings.3mle', readExample('warnings.3mle'), 'warnings.custom',
            readExample('warnings.custom'));
        const places = () => page.$$eval('#diagnostics li', (items) =>
            items.map((item) => `${item.dataset.file}:${item.dataset.line}:${item.dataset.kind}`));
        const before = await places();
        // Fix all first lists its edits, before and after; Cancel changes nothing.
        // (The edits that keep the music change the MSD file: they are left
        // out here; see the desk's tests.)
        const original = await editorText(page, 'score');
        await page.click('#fix-all');
        await page.locator('#fix-confirm:not([hidden])').waitFor();
        await page.uncheck('#fix-keep');
        const edits = await page.$$eval('#fix-preview li', (items) => items.map((item) =>
            [item.querySelector('.place').textContent, item.querySelector('del').textContent, item.querySelector('ins').textContent]));
        assert.ok(edits.length > 5, `${edits.length} edits`);
        assert.ok(edits.some(([place, from, to]) => place === 'warnings.3mle:12:1' && from === 'v20' && to === 'v15'),
            JSON.stringify(edits));
        assert.equal(await page.textContent('#fix-all-note'), `${edits.length} fixes to apply.`);
        await page.click('#fix-cancel');
        assert.equal(await page.isHidden('#fix-confirm'), true);
        assert.equal(await editorText(page, 'score'), original);
        await page.click('#fix-all');
        await page.locator('#fix-confirm:not([hidden])').waitFor();
        await page.uncheck('#fix-keep');
        await afterConversion(page, () => page.click('#fix-apply'));
        await page.waitForFunction((text) => document.getElementById('fix-all-note').textContent === text,
            `${edits.length} fixes made. No change left has a proven fix.`);
        assert.deepEqual(await download(page), readExample('warnings.msd'));
        const left = await places();
        assert.ok(left.length < before.length, `${left.length} of ${before.length} left`);
        // Only what no fix proves is left: those were there before, and Fix
        // all finds nothing more to do.
        for (const place of left) assert.ok(before.includes(place), place);
        assert.equal(await page.isDisabled('#fix-all'), true);
        // Undo takes every edit back in one step.
        await page.evaluate(() => window.quillbeat.editors.score.focus());
        await afterConversion(page, () => page.keyboard.press('Control+z'));
        assert.equal(await editorText(page, 'score'), original);
        await page.close();
    });
});

// ---- where the MSD bytes came from, against -map ----

/**
 * The origin of every byte the map covers, by MSD line: the map's segments
 * read by the source map reader, each byte after a segment's start one column
 * further; a segment without a source starts bytes that came from nowhere.
 */
async function readMap(mapText, msd) {
    const lines = msd.toString('latin1').split('\r\n');
    const consumer = await new SourceMapConsumer(mapText);
    const segments = new Map();
    consumer.eachMapping((mapping) => {
        if (!segments.has(mapping.generatedLine)) segments.set(mapping.generatedLine, []);
        segments.get(mapping.generatedLine).push(mapping);
    }, null, SourceMapConsumer.GENERATED_ORDER);
    consumer.destroy?.();
    /** The origin of byte `col` (from 1) of MSD line `line`, as the page writes it, or 'generated'. */
    return (line, col) => {
        const list = segments.get(line) || [];
        let found = null;
        for (const mapping of list) {
            if (mapping.generatedColumn <= col - 1) found = mapping;
        }
        if (!found || found.source === null || col > lines[line - 1].length) return 'generated';
        return `${found.source}:${found.originalLine}:${found.originalColumn + 1 + (col - 1 - found.generatedColumn)}`;
    };
}

/** The MSD places to compare: the bytes around each "=" and every third byte of each line. */
function chosenPlaces(msd) {
    const places = [];
    msd.toString('latin1').split('\r\n').forEach((text, index) => {
        for (let col = 1; col <= text.length; ++col) {
            if (col % 3 === 1 || col === text.length || text[col - 1] === '=' || text[col - 2] === '=') {
                places.push({ line: index + 1, col });
            }
        }
    });
    return places;
}

/** Scores of ten corpus songs, a part a channel, with the options the tests use. */
function corpusScores() {
    return loadCorpusSongs().slice(0, 10).map((song, index) => ({
        name: `${song.name}.3mle`,
        options: index % 2 ? { ft: true } : { ri: true, ac: 'V12 L8' },
        score: Buffer.from(song.parts.map((part, channel) => `[Part ${channel + 1}]\r\n${part}\r\n`).join(''),
            'latin1'),
    }));
}

describe('the MSD pane', () => {
    test('the origins of chosen MSD bytes equal those of -map, on the examples and ten corpus songs', async (t) => {
        const page = await openPage(session.context, session.server.url);
        const cases = examples.map((example) => ({
            name: `${example.name}.3mle`, options: example, score: readExample(`${example.name}.3mle`),
            customName: example.custom, custom: example.custom && readExample(example.custom),
        }));
        const corpus = corpusScores();
        if (!corpus.length) t.diagnostic('no corpus beside the checkout: the examples only');
        let compared = 0;
        for (const item of [...cases, ...corpus]) {
            await openScore(page, item.options, item.name, item.score, item.customName, item.custom);
            const args = ['-map'];
            if (item.options.ft) args.push('-ft');
            if (item.options.ri) args.push('-ri');
            if (item.options.rc) args.push('-rc');
            if (item.options.ac) args.push('-ac', item.options.ac);
            if (item.customName) args.push('-acf', item.customName);
            args.push(item.name);
            const native = runNative({ score: item.score, scoreName: item.name, custom: item.custom,
                customName: item.customName }, args, [`${item.name}.msd.map`]);
            assert.equal(native.status, 0, item.name);
            const mapped = await readMap(native.extra[`${item.name}.msd.map`].toString('utf-8'), native.msd);
            const places = chosenPlaces(native.msd);
            const origins = await page.evaluate((list) => window.quillbeat.originsAt(list), places);
            const fromPage = origins.map((origin) => {
                if (!origin || origin.source === 'command') return 'generated';
                return `${origin.source === 'score' ? item.name : item.customName}:${origin.line}:${origin.col}`;
            });
            const expected = places.map((place) => mapped(place.line, place.col));
            assert.deepEqual(fromPage, expected, item.name);
            assert.ok(expected.some((origin) => origin !== 'generated'), item.name);
            compared += places.length;
        }
        t.diagnostic(`${compared} MSD places compared on ${cases.length + corpus.length} scores`);
        await page.close();
    });

    test('a click in the MSD pane selects the score bytes it came from; a score selection marks its MSD bytes', async () => {
        const page = await openPage(session.context, session.server.url);
        const example = examples.find((candidate) => candidate.name === 'warnings');
        await openScore(page, example, 'warnings.3mle', readExample('warnings.3mle'), 'warnings.custom',
            readExample('warnings.custom'));
        const msd = await editorText(page, 'msd');
        const score = await editorText(page, 'score');
        // The V15 written for v20: a byte of it selects all of v20, and the
        // readout names the run. (The MSD pane's lines end with CR LF, one
        // position in the editor.)
        const inEditor = (index) => index - (msd.slice(0, index).match(/\r\n/g) || []).length;
        const written = inEditor(msd.indexOf('V15CDEF'));
        await clickAt(page, 'msd', written + 1);
        const vLine = score.split('\n').findIndex((line) => line.startsWith('v20')) + 1;
        // The click may move the cursor through another place first: wait for the one clicked.
        await page.waitForFunction((expected) => document.getElementById('msd-origin').textContent === expected,
            `warnings.3mle:${vLine}:1-3 v20`);
        const v20 = score.indexOf('v20 cdef');
        assert.deepEqual(await editorSelection(page, 'score'), [v20, v20 + 3]);
        // The 1 of the D1 written for d3&d3: all of d3&d3, and no other text lit up.
        await clickAt(page, 'msd', inEditor(msd.indexOf('C8D1E2')) + 3);
        await page.waitForFunction(() => document.getElementById('msd-origin').textContent === 'warnings.3mle:10:14-18 d3&d3');
        const tied = score.indexOf('d3&d3');
        assert.deepEqual(await editorSelection(page, 'score'), [tied, tied + 5]);
        assert.equal(await page.locator('#score .cm-selectionMatch').count(), 0);

        // A byte the converter wrote itself.
        await clickAt(page, 'msd', inEditor(msd.indexOf('FM1=')) + 1);
        await page.waitForFunction(() => document.getElementById('msd-origin').textContent === 'generated');

        // Selecting "cdef" in the score marks the CDEF it became.
        const cdef = score.indexOf('cdef', v20);
        await page.evaluate(([from, to]) => {
            const view = window.quillbeat.editors.score;
            view.focus();
            view.dispatch({ selection: { anchor: from, head: to }, userEvent: 'select' });
        }, [cdef, cdef + 4]);
        await page.waitForFunction(() => document.getElementById('msd').dataset.marked === '4');
        // (Drawn in pieces, one in each coloured token.)
        assert.equal(await page.$$eval('#msd .qb-origin', (spans) => spans.map((span) => span.textContent).join('')),
            'CDEF');

        // A place typed into the Go to field, as the next tool printed it.
        const msdLines = msd.split('\n');
        const line = msdLines.findIndex((text) => text.includes('V15CDEF')) + 1;
        const col = Buffer.from(msdLines[line - 1].slice(0, msdLines[line - 1].indexOf('V15CDEF') + 3), 'latin1').length + 1;
        await page.fill('#msd-goto', `${line}:${col}`);
        await page.press('#msd-goto', 'Enter');
        await page.waitForFunction((expected) => document.getElementById('msd-origin').textContent === expected,
            `warnings.3mle:${vLine}:5 c`);
        assert.deepEqual(await editorSelection(page, 'score'), [v20 + 4, v20 + 5]);
        await page.close();
    });

    test('clicks in the MSD pane never scroll the window', async (t) => {
        const page = await openPage(session.context, session.server.url);
        await page.setViewportSize({ width: 1440, height: 900 });
        const example = examples.find((candidate) => candidate.name === 'warnings');
        await openScore(page, example, 'warnings.3mle', readExample('warnings.3mle'), 'warnings.custom',
            readExample('warnings.custom'));
        await page.evaluate(() => {
            document.getElementById('msd-editor').scrollIntoView({ block: 'end' });
            window.scrollBy(0, 40);
        });
        const scrolled = await page.evaluate(() => window.scrollY);
        assert.ok(scrolled > 0);
        // Twenty bytes of the content lines, in view, each from another score line.
        const msd = (await editorText(page, 'msd')).split('\r\n');
        const first = msd.findIndex((line) => line.startsWith('CH1='));
        for (let i = 0; i < 20; ++i) {
            const point = await page.evaluate(([line, column]) => {
                const view = window.quillbeat.editors.msd;
                const at = view.state.doc.line(line).from + column;
                view.scrollDOM.scrollTop = Math.max(0, view.lineBlockAt(at).top - 60);
                const box = view.coordsAtPos(at, 1);
                return box && { x: box.left + 1, y: (box.top + box.bottom) / 2 };
            }, [first + 1 + (i % 6), 4 + 3 * Math.floor(i / 6)]);
            assert.ok(point, `place ${i} drawn`);
            await page.mouse.click(point.x, point.y);
            await page.waitForFunction(() => document.getElementById('msd-origin').textContent !== '-');
            await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
            assert.equal(await page.evaluate(() => window.scrollY), scrolled, `after click ${i + 1}`);
        }
        t.diagnostic(`the window at ${scrolled} px before and after 20 clicks in the MSD pane`);
        await page.close();
    });
});

describe('who plays what', () => {
    test('the channel map of each example is its MSD file\'s channel lines, a click going to the section', async () => {
        const page = await openPage(session.context, session.server.url);
        for (const example of examples) {
            const score = readExample(`${example.name}.3mle`);
            await openScore(page, example, `${example.name}.3mle`, score, example.custom,
                example.custom && readExample(example.custom));
            if (example.ac) await afterConversion(page, () => page.fill('#opt-ac', example.ac));
            await page.waitForFunction(() => document.querySelectorAll('#channel-map li').length === 18);
            // The channel sections in score order: CHn is the n-th.
            const names = score.toString('latin1').split('\n').filter((line) => line.includes('[') && line.includes(']'))
                .map((line) => line.slice(line.indexOf('[') + 1, line.indexOf(']')).trim())
                .filter((name) => !/^(settings|3mle extension)$/i.test(name));
            const expected = readExample(`${example.name}.msd`).toString('latin1').split('\r\n')
                .map((line) => /^(FM[1-9]|FMR|PSG[1-3]|SCC[1-5])=(?:.*,)?(?:CH(\d+))?$/.exec(line)).filter(Boolean)
                .map(([, channel, key]) => [channel, key ? names[Number(key) - 1] : '']);
            const rows = await page.$$eval('#channel-map li', (items) =>
                items.map((item) => [item.dataset.channel, item.dataset.section]));
            assert.deepEqual(rows, expected, example.name);
            const unplayed = await page.$$eval('#unplayed-sections li[data-section]', (items) =>
                items.map((item) => item.dataset.section));
            assert.deepEqual(unplayed, names.slice(17), example.name);
        }
        // The last example is warnings: its first channel's section, and the section past the channels.
        const score = await editorText(page, 'score');
        await page.click('#channel-map li[data-channel="FM2"] button');
        const counter = score.indexOf('[Counter]');
        assert.deepEqual(await editorSelection(page, 'score'), [counter, counter + '[Counter]'.length]);
        await page.click('#unplayed-sections li[data-section="Coda"] button');
        const coda = score.indexOf('[Coda]');
        assert.deepEqual(await editorSelection(page, 'score'), [coda, coda + '[Coda]'.length]);
        await page.close();
    });
});

describe('the look of the editors', () => {
    // Phone width, 200 % zoom of a 1280 by 800 window, and a desktop.
    test('on a wide screen score and MSD file stand side by side, each 30 lines and more', async () => {
        const page = await openPage(session.context, session.server.url);
        await page.setViewportSize({ width: 1440, height: 900 });
        const box = (id) => page.evaluate((element) => {
            const { left, right, top } = document.getElementById(element).getBoundingClientRect();
            const view = window.quillbeat.editors[element === 'score-editor' ? 'score' : 'msd'];
            return { left, right, top, lines: view.scrollDOM.clientHeight / view.defaultLineHeight };
        }, id);
        const score = await box('score-editor');
        const msd = await box('msd-editor');
        assert.ok(score.right <= msd.left, `score ${score.right}, MSD ${msd.left}`);
        assert.ok(Math.abs(score.top - msd.top) < 80, `tops ${score.top} and ${msd.top}`);
        assert.ok(score.lines >= 30 && msd.lines >= 30, `${score.lines} and ${msd.lines} lines`);
        assert.ok(score.top + 30 * 20 < 900, 'the editors start high enough to show 30 lines');
        await page.close();
    });

    for (const [label, viewport] of [['phone', { width: 360, height: 740 }], ['zoom-200', { width: 640, height: 400 }],
        ['desktop', { width: 1280, height: 900 }]]) {
        test(`at ${label} width: the warnings example, a change's message on hover, an MSD place chosen`, async () => {
            const page = await openPage(session.context, session.server.url);
            await page.setViewportSize(viewport);
            const example = examples.find((candidate) => candidate.name === 'warnings');
            await openScore(page, example, 'warnings.3mle', readExample('warnings.3mle'), 'warnings.custom',
                readExample('warnings.custom'));
            // The V15 the loud v20 became, in the first content line.
            const msdLines = (await editorText(page, 'msd')).split('\n');
            const line = msdLines.findIndex((text) => text.startsWith('CH1=')) + 1;
            await page.fill('#msd-goto', `${line}:${msdLines[line - 1].indexOf('V15') + 1}`);
            await page.press('#msd-goto', 'Enter');
            await page.waitForFunction(() => document.getElementById('msd-origin').textContent === 'warnings.3mle:12:1-3 v20');
            const range = page.locator('#score .cm-lintRange >> text=v20');
            await range.scrollIntoViewIfNeeded();
            await range.hover();
            await page.locator('.cm-tooltip-lint button.qb-fix').waitFor();
            const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
            assert.ok(overflow <= 0, `${overflow} px wider than the window`);
            fs.mkdirSync(screenshotDir, { recursive: true });
            await page.screenshot({ path: path.join(screenshotDir, `${label}-hover.png`) });
            await page.evaluate(() => document.getElementById('msd-origin').scrollIntoView({ block: 'end' }));
            await page.screenshot({ path: path.join(screenshotDir, `${label}-msd.png`) });
            await page.screenshot({ path: path.join(screenshotDir, `${label}-full.png`), fullPage: true });
            await page.close();
        });
    }
});
