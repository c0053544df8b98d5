// The desk in Chromium, light and dark, at the four sizes a musician uses:
// what a choice in a list, in the channel map or in one pane brings into
// view, the keys of the MSD pane, the marks and their contrast, Fix all's
// choice, the order of the keyboard, axe-core's rules, the custom MML
// file's colours, and the page opened from the disk. Screenshots of each
// size and scheme go to the screenshot folder.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { customLineSpans, msdLineSpans } from '../page/file-classes.js';
import {
    afterConversion, download, editorSelection, editorText, fileInput, launchBrowser, loadSongs, makeScore, openPage, pageDir,
    readExample, runNative, screenshotDir, servePage,
} from './support.mjs';

const require = createRequire(import.meta.url);
const SIZES = [[1440, 900], [1280, 800], [1024, 768], [390, 844]];
const SCHEMES = ['light', 'dark'];

let server;
let browser;
const contexts = {};
before(async () => {
    server = await servePage();
    browser = await launchBrowser();
    for (const scheme of SCHEMES) {
        contexts[scheme] = await browser.newContext({ colorScheme: scheme, acceptDownloads: true });
    }
});
after(async () => {
    await browser?.close();
    await server?.close();
});

async function openAt(scheme, [width, height]) {
    const page = await openPage(contexts[scheme], server.url);
    await page.setViewportSize({ width, height });
    return page;
}

/** Opens a score through the file input, as a user does, with the window back at the top. */
async function openScoreFile(page, name, bytes) {
    await afterConversion(page, () => page.setInputFiles('#score-file', fileInput(name, bytes)));
    await page.evaluate(() => window.scrollTo(0, 0));
}

const frames = (page) => page.evaluate(() =>
    new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

/** Where editor `name` shows position `at`: in the window, in its scroller, the window's scroll. */
function placeShown(page, name, at) {
    return page.evaluate(([editor, position]) => {
        const view = window.quillbeat.editors[editor];
        const rect = view.coordsAtPos(position, 1) || view.coordsAtPos(position, -1);
        const scroller = view.scrollDOM.getBoundingClientRect();
        if (!rect) return { drawn: false, scrollY: window.scrollY };
        return {
            drawn: true, top: Math.round(rect.top), scrollY: window.scrollY,
            inScroller: rect.top >= scroller.top - 1 && rect.bottom <= scroller.bottom + 1,
            inWindow: rect.top >= 0 && rect.bottom <= window.innerHeight,
        };
    }, [name, at]);
}

/** Clicks MSD position `at`, the pane scrolled to it and brought into the window first. */
async function clickMsd(page, at) {
    const point = await page.evaluate(async (position) => {
        const view = window.quillbeat.editors.msd;
        view.dom.scrollIntoView({ block: 'nearest' });
        view.scrollDOM.scrollTop = Math.max(0, view.lineBlockAt(position).top - 40);
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = view.coordsAtPos(position, 1);
        return { x: box.left + 1, y: (box.top + box.bottom) / 2 };
    }, at);
    await page.mouse.click(point.x, point.y);
}

/** The MSD editor's position of `text` in it (its lines end with CR LF, one position each). */
async function msdPosition(page, text, offset = 0) {
    const msd = await editorText(page, 'msd');
    const index = msd.indexOf(text);
    assert.ok(index >= 0, `${text} in the MSD file`);
    return index + offset - (msd.slice(0, index).match(/\r\n/g) || []).length;
}

// WCAG's contrast of two opaque CSS colours, as computed styles give them:
// rgb() with channels to 255, or color(srgb ...) with channels to 1.
function contrastScript() {
    window.qbContrast = (foreground, background) => {
        const parse = (text) => {
            const channels = text.match(/[\d.]+/g).slice(0, 3).map(Number);
            return text.startsWith('color(') ? channels.map((channel) => channel * 255) : channels;
        };
        const lum = ([r, g, b]) => {
            const channel = (value) => {
                const c = value / 255;
                return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
            };
            return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
        };
        const [light, dark] = [lum(parse(foreground)), lum(parse(background))].sort((a, b) => b - a);
        return (light + 0.05) / (dark + 0.05);
    };
}

const warnings = readExample('warnings.3mle');
const warningsText = warnings.toString('latin1');

describe('a choice brings its place into view', () => {
    for (const scheme of SCHEMES) {
        for (const size of SIZES) {
            const label = `${scheme} ${size.join('x')}`;
            test(`${label}: the download in the first window; a channel and a change shown, the focus with them`,
                async (t) => {
                    const page = await openAt(scheme, size);
                    await openScoreFile(page, 'warnings.3mle', warnings);
                    const download = await page.evaluate(() => {
                        const box = document.getElementById('download').getBoundingClientRect();
                        return { top: Math.round(box.top), bottom: Math.round(box.bottom) };
                    });
                    t.diagnostic(`${label}: the download at y=${download.top} to ${download.bottom}`);
                    assert.ok(download.top >= 0 && download.bottom <= size[1], JSON.stringify(download));
                    fs.mkdirSync(screenshotDir, { recursive: true });
                    await page.screenshot({ path: path.join(screenshotDir, `desk-${scheme}-${size[0]}.png`) });

                    const score = await editorText(page, 'score');
                    // The last channel's section, far down the score, and the last change.
                    for (const [selector, text] of [['#channel-map li[data-channel="SCC5"] button', '[Pad 17]'],
                        ['#diagnostics li:last-child button', null]]) {
                        await page.locator(selector).scrollIntoViewIfNeeded();
                        const before = await page.evaluate(() => window.scrollY);
                        await page.click(selector);
                        await page.waitForFunction(() => document.activeElement.id === 'score');
                        const [from] = await editorSelection(page, 'score');
                        if (text) assert.equal(from, score.indexOf(text), selector);
                        const shown = await placeShown(page, 'score', from);
                        t.diagnostic(`${label}: ${selector}: the window from ${before} to ${shown.scrollY} px, ` +
                            `the place at y=${shown.top}`);
                        assert.ok(shown.drawn && shown.inScroller && shown.inWindow, `${selector} ${JSON.stringify(shown)}`);
                    }
                    await page.close();
                });
        }
    }

    for (const size of SIZES.slice(0, 2)) {
        test(`${size.join('x')}: the keys of the MSD pane move in it, never the window`, async (t) => {
            const page = await openAt('light', size);
            await openScoreFile(page, 'songs.3mle', makeScore(loadSongs(), 40 * 1024, 9));
            await clickMsd(page, await msdPosition(page, 'CH1=', 5));
            await page.waitForFunction(() => document.activeElement.id === 'msd');
            const start = await page.evaluate(() => window.scrollY);
            const moves = [];
            for (const key of ['PageDown', 'PageDown', 'PageDown', 'Control+End', 'PageUp', 'Control+Home',
                'PageDown', 'ArrowDown', 'End', 'ArrowUp']) {
                const scrollTop = await page.evaluate(() => window.quillbeat.editors.msd.scrollDOM.scrollTop);
                await page.keyboard.press(key);
                await frames(page);
                const after = await page.evaluate(() => [window.scrollY, window.quillbeat.editors.msd.scrollDOM.scrollTop]);
                moves.push(`${key} ${after[0] - start} px (pane ${Math.round(after[1] - scrollTop)})`);
                assert.equal(after[0], start, `${key}: ${moves.join(', ')}`);
            }
            // The keys did move in the pane.
            assert.ok(moves.some((move) => !/pane 0\)$/.test(move)), moves.join(', '));
            t.diagnostic(`${size.join('x')}: the window moved by ${moves.join(', ')}`);
            await page.close();
        });
    }
});

describe('the MSD pane', () => {
    test('its lines get the classes of the score\'s tokens, a custom MML file\'s too', () => {
        const table = [
            [msdLineSpans, '; Channels MML content', [[0, 22, 'remark']]],
            [msdLineSpans, 'FM1=C1,CH1', [[0, 3, 'key'], [3, 4, 'equals'], [4, 6, 'key'], [7, 10, 'key']]],
            [msdLineSpans, 'FMR=', [[0, 3, 'key'], [3, 4, 'equals']]],
            [msdLineSpans, 'CH1=O5L8C4.&C8', [[0, 3, 'key'], [3, 4, 'equals'], [4, 6, 'octave'], [6, 8, 'length'],
                [8, 9, 'note'], [9, 10, 'length-number'], [10, 11, 'dot'], [11, 12, 'tie'], [12, 13, 'note'],
                [13, 14, 'length-number']]],
            [msdLineSpans, 'C2=V12', [[0, 2, 'key'], [2, 3, 'equals'], [3, 6, 'volume']]],
            [msdLineSpans, '\u001a', []],
            [customLineSpans, 'FM1 = v15', [[0, 4, 'key'], [4, 5, 'equals'], [6, 9, 'volume']]],
            [customLineSpans, '=R4', [[0, 1, 'equals'], [1, 2, 'rest'], [2, 3, 'length-number']]],
            // A line without "=" is skipped by the reader, and is no error.
            [customLineSpans, 'c d e', []],
            [customLineSpans, '[Melody]', []],
        ];
        for (const [read, text, spans] of table) assert.deepEqual(read(text), spans, text);
    });

    for (const scheme of SCHEMES) {
        test(`${scheme}: coloured, on its first channel, the chosen byte marked, its run marked at 4.5:1 and more`,
            async (t) => {
                const page = await openAt(scheme, [1440, 900]);
                await page.evaluate(contrastScript);
                // A real song: its content lines run to many hundred bytes.
                const song = makeScore(loadSongs().slice(0, 1), 12 * 1024, 3);
                await openScoreFile(page, 'song.3mle', song);
                const lines = (await editorText(page, 'msd')).split('\r\n');
                const first = lines.findIndex((line) => line.startsWith('CH1=')) + 1;
                const firstShown = await placeShown(page, 'msd', await msdPosition(page, 'CH1='));
                assert.ok(firstShown.inScroller, `CH1= in view on opening: ${JSON.stringify(firstShown)}`);
                const classes = await page.$$eval('#msd [class^="qb-"]', (spans) =>
                    [...new Set(spans.map((span) => span.className))].sort());
                for (const name of ['qb-key', 'qb-note', 'qb-length-number', 'qb-remark']) {
                    assert.ok(classes.includes(name), `${name} in ${classes}`);
                }
                // A long line wraps: nothing runs out at the right.
                const widths = await page.evaluate(() => {
                    const scroller = window.quillbeat.editors.msd.scrollDOM;
                    return [scroller.scrollWidth, scroller.clientWidth];
                });
                assert.ok(widths[0] <= widths[1], `${widths[0]} px in ${widths[1]} px`);
                const longest = Math.max(...lines.map((line) => line.length));
                assert.ok(longest > 300, `a line of ${longest} bytes`);

                // A byte far along the first content line, chosen by its place.
                const col = lines[first - 1].length - 3;
                await page.fill('#msd-goto', `${first}:${col}`);
                await page.press('#msd-goto', 'Enter');
                await page.waitForFunction(() => /^song\.3mle:/.test(document.getElementById('msd-origin').textContent));
                const chosen = await page.evaluate(() => {
                    const mark = document.querySelector('#msd .qb-chosen');
                    const view = window.quillbeat.editors.msd;
                    const box = mark.getBoundingClientRect();
                    const scroller = view.scrollDOM.getBoundingClientRect();
                    return { at: view.posAtDOM(mark, 0), inScroller: box.top >= scroller.top && box.bottom <= scroller.bottom };
                });
                const chosenAt = await msdPosition(page, lines[first - 1]) + col - 1;
                assert.ok(chosen.at <= chosenAt && chosen.inScroller, JSON.stringify(chosen));
                // The colours follow the pane there: they are drawn for what is on the screen.
                await page.waitForFunction(() => {
                    const box = window.quillbeat.editors.msd.scrollDOM.getBoundingClientRect();
                    return [...document.querySelectorAll('#msd [class^="qb-note"]')].filter((span) => {
                        const rect = span.getBoundingClientRect();
                        return rect.top >= box.top && rect.bottom <= box.bottom;
                    }).length > 100;
                });
                await page.waitForFunction(() => document.querySelector('#score .qb-run'));
                const run = await page.evaluate(() => {
                    const mark = document.querySelector('#score .qb-run');
                    const inner = mark.querySelector('*') || mark;
                    const { color } = getComputedStyle(inner);
                    const { backgroundColor } = getComputedStyle(mark);
                    return { text: mark.textContent, color, backgroundColor, ratio: window.qbContrast(color, backgroundColor) };
                });
                t.diagnostic(`${scheme}: the run "${run.text}" is ${run.color} on ${run.backgroundColor}, ` +
                    `${run.ratio.toFixed(2)}:1`);
                assert.ok(run.ratio >= 4.5, JSON.stringify(run));
                await page.screenshot({ path: path.join(screenshotDir, `msd-${scheme}-1440.png`) });

                // A byte the converter wrote itself clears the mark and the selection.
                await clickMsd(page, await msdPosition(page, 'FM1=', 1));
                await page.waitForFunction(() => document.getElementById('msd-origin').textContent === 'generated');
                await page.waitForFunction(() => !document.querySelector('#score .qb-run'));
                const [from, to] = await editorSelection(page, 'score');
                assert.equal(from, to);
                await page.close();
            });
    }
});

describe('below the desk', () => {
    for (const size of SIZES.slice(2)) {
        test(`${size.join('x')}: a place chosen in one pane shows the other pane's place in the window`, async (t) => {
            const page = await openAt('light', size);
            await openScoreFile(page, 'warnings.3mle', warnings);
            // The V15 the loud v20 became: the score's v20 comes into the
            // window, and the byte clicked stays in it.
            const clicked = await msdPosition(page, 'V15CDEF', 1);
            await clickMsd(page, clicked);
            await page.waitForFunction(() => / v20$/.test(document.getElementById('msd-origin').textContent));
            await frames(page);
            const v20 = warningsText.indexOf('v20 cdef');
            await page.waitForFunction(() => document.querySelector('#score .qb-run'));
            await frames(page);
            const run = await placeShown(page, 'score', v20);
            assert.ok(run.inWindow && run.inScroller, `the run: ${JSON.stringify(run)}`);
            const byte = await placeShown(page, 'msd', clicked);
            assert.ok(byte.inWindow, `the byte clicked: ${JSON.stringify(byte)}`);

            // Score text selected, the window at the score: the MSD bytes it became come into view.
            await page.evaluate(() => document.getElementById('score-editor').scrollIntoView({ block: 'start' }));
            const cdef = warningsText.indexOf('cdef', v20);
            await page.evaluate(([from, to]) => {
                const view = window.quillbeat.editors.score;
                view.focus();
                view.dispatch({ selection: { anchor: from, head: to }, userEvent: 'select' });
            }, [cdef, cdef + 4]);
            await page.waitForFunction(() => document.getElementById('msd').dataset.marked === '4');
            await frames(page);
            await frames(page);
            const marked = await placeShown(page, 'msd', await msdPosition(page, 'CDEFV01'));
            assert.ok(marked.inWindow && marked.inScroller, `the MSD bytes: ${JSON.stringify(marked)}`);
            const score = await placeShown(page, 'score', cdef);
            t.diagnostic(`${size.join('x')}: the MSD byte clicked at y=${byte.top}, its score run at y=${run.top}; ` +
                `score text at y=${score.top}, ` +
                `its MSD bytes at y=${marked.top}`);
            await page.close();
        });
    }
});

describe('Fix all', () => {
    test('the fixes that keep the music first and chosen, the others grouped; Escape cancels; Apply in view', async (t) => {
        const page = await openAt('light', [1440, 900]);
        await openScoreFile(page, 'warnings.3mle', warnings);
        await page.click('#fix-all');
        await page.locator('#fix-confirm:not([hidden])').waitFor();
        const groups = await page.$$eval('#fix-confirm fieldset', (sets) => sets.map((set) => ({
            id: set.id, chosen: set.querySelector('input').checked, legend: set.querySelector('legend').textContent,
            edits: [...set.querySelectorAll('li')].map((item) => ({
                title: item.querySelector('.title').textContent, line: item.querySelector('code.line').textContent,
                removed: item.querySelector('del').textContent, inserted: item.querySelector('ins').textContent,
            })),
        })));
        assert.deepEqual(groups.map((group) => [group.id, group.chosen]), [['fix-keep-group', true], ['fix-plain-group', true]]);
        assert.match(groups[1].legend, /Make the score say what the MSD file plays/);
        const keep = groups[0].edits;
        assert.ok(keep.length > 0 && keep.every((edit) => edit.title.startsWith('Keep the length')), JSON.stringify(keep));
        // Each edit in its line: the text around it, the text taken out and put in.
        const tie = keep.find((edit) => edit.removed === 'c4.&c8');
        assert.ok(tie, JSON.stringify(keep));
        assert.equal(tie.line, `o5 l8 ${tie.removed}${tie.inserted} d3&d3 e4&e4`);
        const volume = groups[1].edits.find((edit) => edit.removed === 'v20');
        assert.equal(volume.line, 'v20v15 cdef v015 gab>c');
        // No plain edit where a chosen one keeps the length.
        assert.ok(!groups[1].edits.some((edit) => edit.removed === '&' && edit.line.startsWith('o5 l8 c4.')));
        // Unchosen, the keeping group gives its ties back to the other group.
        await page.uncheck('#fix-keep');
        const plainCount = await page.locator('#fix-preview li').count();
        assert.ok(plainCount > groups[1].edits.length, `${plainCount} and ${groups[1].edits.length}`);
        await page.check('#fix-keep');

        await page.keyboard.press('Escape');
        assert.equal(await page.isHidden('#fix-confirm'), true);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'fix-all');
        assert.equal(await editorText(page, 'score'), warningsText);

        // Apply, with the fixes chosen as they come: the tie keeps its length.
        await page.click('#fix-all');
        await page.locator('#fix-confirm:not([hidden])').waitFor();
        await afterConversion(page, () => page.click('#fix-apply'));
        const fixed = await editorText(page, 'score');
        assert.ok(fixed.startsWith(warningsText.slice(0, warningsText.indexOf('c4.&c8'))));
        assert.ok(fixed.includes(`o5 l8 ${tie.inserted} `), fixed);
        const native = runNative({ score: Buffer.from(fixed, 'latin1'), scoreName: 'warnings.3mle' }, ['warnings.3mle']);
        assert.deepEqual((await download(page)).bytes, native.msd);
        t.diagnostic(`${keep.length} edits keep the music, ${groups[1].edits.length} more (${plainCount} with the ties)`);
        await page.close();
    });

    for (const size of SIZES) {
        test(`${size.join('x')}: Apply is in the window whenever it has the focus`, async () => {
            const page = await openAt('dark', size);
            await openScoreFile(page, 'warnings.3mle', warnings);
            await page.click('#fix-all');
            await page.locator('#fix-confirm:not([hidden])').waitFor();
            const inView = () => page.evaluate(() => {
                const box = document.getElementById('fix-apply').getBoundingClientRect();
                return document.activeElement.id === 'fix-apply' && box.top >= 0 && box.bottom <= window.innerHeight;
            });
            assert.equal(await inView(), true, 'on opening');
            await page.evaluate(() => window.scrollTo(0, 0));
            await page.focus('#fix-keep');
            await page.keyboard.press('Shift+Tab');
            await page.keyboard.press('Shift+Tab');
            assert.equal(await inView(), true, 'by the keyboard');
            await page.close();
        });
    }
});

describe('the keyboard and axe-core', () => {
    test('the tab order follows the desk: a skip link, the score, the MSD file, then the lists', async (t) => {
        const page = await openAt('light', [1440, 900]);
        await openScoreFile(page, 'warnings.3mle', warnings);
        const stops = [];
        for (let presses = 0; presses < 40; ++presses) {
            await page.keyboard.press('Tab');
            stops.push(await page.evaluate(() => {
                const element = document.activeElement;
                return element.id || (element.closest('li[data-kind]') ? 'diagnostic' : element.className || element.tagName);
            }));
        }
        t.diagnostic(`the first stops: ${stops.slice(0, 12).join(', ')}`);
        assert.equal(stops[0], 'skip-link');
        const at = (id) => stops.indexOf(id);
        assert.ok(at('score') > 0 && at('score') < at('msd') && at('msd') < at('diagnostic'), stops.join(', '));
        assert.ok(at('msd') <= 8, `the MSD pane is stop ${at('msd') + 1}`);
        // The skip link goes to the score.
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.focus('.skip-link');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => document.activeElement.id === 'score');
        await page.close();
    });

    for (const scheme of SCHEMES) {
        for (const size of [[1440, 900], [390, 844]]) {
            test(`${scheme} ${size.join('x')}: axe-core finds no serious or critical rule broken`, async (t) => {
                const page = await openAt(scheme, size);
                await openScoreFile(page, 'warnings.3mle', warnings);
                await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
                const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
                const broken = results.violations.filter((rule) => ['serious', 'critical'].includes(rule.impact))
                    .map((rule) => `${rule.id} (${rule.impact}): ${rule.nodes.slice(0, 3).map((node) => node.target).join(' ')}`);
                t.diagnostic(`${scheme} ${size.join('x')}: ${results.passes.length} rules passed; broken: ` +
                    `${results.violations.map((rule) => `${rule.id} ${rule.impact}`).join(', ') || 'none'}`);
                assert.deepEqual(broken, []);
                await page.close();
            });
        }
    }

    test('dark mode is dark in the editor library\'s pieces too', async (t) => {
        const page = await openAt('dark', [1440, 900]);
        await page.evaluate(contrastScript);
        await openScoreFile(page, 'warnings.3mle', warnings);
        await page.click('#diagnostics li:first-child button');
        await page.waitForFunction(() => document.activeElement.id === 'score');
        await page.keyboard.press('Shift+End');
        await frames(page);
        const pieces = await page.evaluate(() => {
            const back = (selector) => getComputedStyle(document.querySelector(selector)).backgroundColor;
            const panel = getComputedStyle(document.querySelector('.panel')).backgroundColor;
            return {
                gutter: back('#score-editor .cm-activeLineGutter'), selection: back('#score-editor .cm-selectionBackground'),
                activeLine: back('#score-editor .cm-activeLine'), panel,
                gutterText: getComputedStyle(document.querySelector('#score-editor .cm-activeLineGutter')).color,
            };
        });
        t.diagnostic(JSON.stringify(pieces));
        // Each dark: the text on it reads at 7:1 and more, where the editor
        // library's light grey selection (#d9d9d9) gives it under 1.5:1.
        assert.ok(await page.evaluate(() => window.qbContrast('rgb(236, 236, 241)', 'rgb(217, 217, 217)')) < 1.5);
        for (const name of ['gutter', 'selection']) {
            const ratio = await page.evaluate((colour) => window.qbContrast('rgb(236, 236, 241)', colour), pieces[name]);
            t.diagnostic(`${name}: ${pieces[name]}, ${ratio.toFixed(2)}:1 with the text`);
            assert.ok(ratio >= 7, `${name} ${pieces[name]}: ${ratio.toFixed(2)}:1 with the text`);
        }
        await page.close();
    });
});

describe('the custom MML file and the first steps', () => {
    test('a valid custom MML file shows no fault; only what its reader ignores is underlined', async () => {
        const page = await openAt('light', [1440, 900]);
        await openScoreFile(page, 'warnings.3mle', warnings);
        await afterConversion(page, () => page.setInputFiles('#custom-file',
            fileInput('nocturne.custom', readExample('nocturne.custom'))));
        const faults = () => page.evaluate(() => ({
            errors: document.querySelectorAll('#custom-text .qb-error').length,
            underlined: [...document.querySelectorAll('#custom-text .cm-lintRange')].map((range) => range.textContent),
            classes: [...new Set([...document.querySelectorAll('#custom-text [class^="qb-"]')].map((span) => span.className))],
        }));
        const valid = await faults();
        // nocturne.custom has FMR=v15, which the reader ignores and says so.
        assert.equal(valid.errors, 0);
        assert.deepEqual(valid.underlined, ['FMR=v15']);
        assert.ok(valid.classes.includes('qb-key') && valid.classes.includes('qb-volume'), valid.classes.join(' '));
        await afterConversion(page, () => page.setInputFiles('#custom-file',
            fileInput('plain.custom', 'FM1=V12\r\nPSG1=L16 S1\r\nnotes without a key\r\n')));
        const plain = await faults();
        assert.equal(plain.errors, 0);
        assert.deepEqual(plain.underlined, []);
        await page.close();
    });

    test('an empty score offers the examples, which load as files', async () => {
        const page = await openAt('light', [1440, 900]);
        assert.equal(await page.isVisible('#score-start'), true);
        await afterConversion(page, () => page.click('#score-start button[data-example="nocturne.3mle"]'));
        assert.equal(await editorText(page, 'score'), readExample('nocturne.3mle').toString('latin1'));
        assert.equal(await page.textContent('#command'), 'quillbeat nocturne.3mle');
        assert.equal(await page.isHidden('#score-start'), true);
        await afterConversion(page, () => page.click('#score-clear'));
        assert.equal(await page.isVisible('#score-start'), true);
        await page.close();
    });

    test('index.html from the disk says within a second what to do; the folder has a README.txt saying it', async () => {
        const page = await contexts.light.newPage();
        await page.goto(pathToFileURL(path.join(pageDir, 'index.html')).href);
        const note = page.locator('#file-note');
        await note.waitFor({ state: 'visible', timeout: 1000 });
        assert.match(await note.textContent(), /Open quillbeat.html instead/);
        assert.match(await note.textContent(), /serve this folder/);
        assert.match(await page.textContent('#status-meaning'), /open quillbeat\.html/);
        await page.close();
        const readme = fs.readFileSync(path.join(pageDir, 'README.txt'), 'utf-8');
        assert.match(readme, /open quillbeat\.html/);
        assert.match(readme, /serve this folder/);
        assert.doesNotMatch(readme, /@PROJECT_VERSION@/);
    });
});
