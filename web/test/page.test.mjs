// The page in Chromium, as a user drives it: files through the file inputs,
// options through the controls, the download compared byte for byte, the
// diagnostics' places, the keyboard, and a look at the screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
    afterConversion, download, editorSelection, editorText, examples, fileInput, loadSongs, makeScore, openExample,
    openPage, readExample, readExampleDiagnostics, runNative, screenshotDir, setOptions, usePageSession,
} from './support.mjs';

const session = usePageSession({ before, after });


describe('conversion', () => {
    test('each example opened through the file inputs downloads its committed MSD file', async () => {
        const page = await openPage(session.context, session.server.url);
        for (const example of examples) {
            await openExample(page, example);
            const score = `${example.name}.3mle`;
            assert.equal(await page.textContent('#status'), '0', example.name);
            const saved = await download(page);
            assert.equal(saved.name, `${score}.msd`);
            assert.deepEqual(saved.bytes, readExample(`${example.name}.msd`), example.name);
            assert.equal(await editorText(page, 'msd'), readExample(`${example.name}.msd`).toString('latin1'));
        }
        await page.close();
    });

    test('files dropped on the custom MML panel and on the page go to the custom file and the score', async () => {
        const page = await openPage(session.context, session.server.url);
        await setOptions(page, { ft: true });
        const drop = (selector, name, bytes) => afterConversion(page, () => page.evaluate(
            ({ target, fileName, content }) => {
                const transfer = new DataTransfer();
                transfer.items.add(new File([new Uint8Array(content)], fileName));
                document.querySelector(target).dispatchEvent(
                    new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
            }, { target: selector, fileName: name, content: [...bytes] }));
        await drop('#custom-hint', 'nocturne.custom', readExample('nocturne.custom'));
        await drop('header', 'nocturne.3mle', readExample('nocturne.3mle'));
        assert.equal(await page.textContent('#command'), 'quillbeat -ft -acf nocturne.custom nocturne.3mle');
        assert.deepEqual((await download(page)).bytes, readExample('nocturne.msd'));
        await page.close();
    });

    test('a typed score is converted as its UTF-8 bytes, and the console shows every byte printed', async () => {
        const page = await openPage(session.context, session.server.url);
        await setOptions(page, { v: true, ac: 'L8' });
        const text = '[Mélodie]\nT120 C4&C4 L4. D<<E\n// fin\n[Basse]\nO3 V20 C1\n';
        await afterConversion(page, () => page.fill('#score', text));
        const native = runNative({ score: Buffer.from(text, 'utf-8'), scoreName: 'score.3mle' },
            ['-v', '-ac', 'L8', 'score.3mle']);
        assert.equal(await page.textContent('#status'), String(native.status));
        assert.equal(await page.textContent('#console'), native.stdout.toString('utf-8'));
        const saved = await download(page);
        assert.equal(saved.name, 'score.3mle.msd');
        assert.deepEqual(saved.bytes, native.msd);
        await page.close();
    });

    test('a score with a syntax error shows status 1 and offers no download', async () => {
        const page = await openPage(session.context, session.server.url);
        // The empty page has nothing to download either.
        assert.equal(await page.isDisabled('#download'), true);
        assert.equal(await page.textContent('#download'), 'No score yet: nothing to download');
        await afterConversion(page, () => page.fill('#score', '[A]\nC4\n'));
        assert.equal(await page.isDisabled('#download'), false);
        await afterConversion(page, () =>
            page.setInputFiles('#score-file', fileInput('broken.3mle', 'C4 D4\r\n[A]\r\nE4\r\n')));
        assert.equal(await page.textContent('#status'), '1');
        assert.equal(await page.isDisabled('#download'), true);
        // Nothing to fix, and the change's message says why.
        assert.equal(await page.isDisabled('#fix-all'), true);
        await page.hover('#score .cm-lintRange');
        await page.locator('.cm-tooltip-lint .qb-fixes').waitFor();
        assert.equal(await page.textContent('.cm-tooltip-lint .qb-fixes'),
            'No fix: the conversion stopped here and wrote no MSD file.');
        assert.equal(await editorText(page, 'msd'), '');
        assert.match(await page.textContent('#console'), /Syntax error/);
        await page.close();
    });

    test('a large score is editable whole, and an edit at its end converts the edited bytes', async () => {
        const page = await openPage(session.context, session.server.url);
        await setOptions(page, { ft: true });
        const score = makeScore(loadSongs(), 2 << 20, 17);
        await afterConversion(page, () => page.setInputFiles('#score-file', fileInput('long.3mle', score)));
        // The file goes into the editor a piece at a time, read-only until it is all there; the
        // conversion of the file's bytes may be shown before that.
        await page.waitForSelector('#score[contenteditable="true"]');
        assert.equal(await editorText(page, 'score'), score.toString('latin1').replace(/\r\n/g, '\n'));
        assert.equal(await page.isHidden('#msd-more'), false);
        const native = runNative({ score, scoreName: 'long.3mle' }, ['-ft', 'long.3mle']);
        assert.deepEqual((await download(page)).bytes, native.msd);

        // Typed at the very end: the conversion is of the editor's text, in UTF-8 with LF line ends.
        await page.evaluate(() => window.quillbeat.editors.score.focus());
        await page.keyboard.press('Control+End');
        await afterConversion(page, () => page.keyboard.type('\n[End]\nV20 C'));
        const edited = Buffer.from(`${score.toString('latin1').replace(/\r\n/g, '\n')}\n[End]\nV20 C`, 'latin1');
        const nativeEdited = runNative({ score: edited, scoreName: 'long.3mle' }, ['-ft', 'long.3mle']);
        assert.deepEqual((await download(page)).bytes, nativeEdited.msd);

        await page.click('#score-clear');
        assert.equal(await editorText(page, 'score'), '');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'score');
        await page.close();
    });

    test('after a burst of changes the page shows the result of the last one', async () => {
        const page = await openPage(session.context, session.server.url);
        const score = makeScore(loadSongs(), 2 << 20, 17);
        await afterConversion(page, () => page.setInputFiles('#score-file', fileInput('burst.3mle', score)));
        const before = Number(await page.getAttribute('#status', 'data-done'));
        // The first change starts a conversion of the 2 MB score; the next ones
        // come while it runs, the last with a typing delay still to wait.
        await afterConversion(page, () => page.evaluate(() => {
            document.getElementById('opt-ft').click();
            setTimeout(() => {
                document.getElementById('opt-ri').click();
                document.getElementById('opt-rc').click();
                const text = document.getElementById('opt-ac');
                text.value = 'V9';
                text.dispatchEvent(new Event('input', { bubbles: true }));
            }, 5);
        }));
        assert.equal(Number(await page.getAttribute('#status', 'data-done')), before + 1);
        assert.equal(await page.textContent('#command'), 'quillbeat -ft -ri -rc -ac V9 burst.3mle');
        const native = runNative({ score, scoreName: 'burst.3mle' }, ['-ft', '-ri', '-rc', '-ac', 'V9', 'burst.3mle']);
        assert.deepEqual((await download(page)).bytes, native.msd);
        await page.close();
    });
});

describe('diagnostics', () => {
    // CR LF line ends and a two-byte character before a column: the list
    // counts bytes of the file, the editor characters of LF lines.
    const score = Buffer.from('[M\u00e9lodie]\r\nT120 C4 L4. D\r\n// \u00e9\r\n\u00e9 C<<D V20\r\n', 'utf-8');
    const shown = score.toString('utf-8').replace(/\r\n/g, '\n');

    test('a click or the keyboard on a diagnostic selects its place in the score', async () => {
        const page = await openPage(session.context, session.server.url);
        await afterConversion(page, () => page.setInputFiles('#score-file', fileInput('marks.3mle', score)));
        const places = await page.$$eval('#diagnostics li', (items) =>
            items.map((item) => [item.dataset.file, item.dataset.kind, item.dataset.line, item.dataset.col]));
        assert.deepEqual(places, [
            ['marks.3mle', 'length-dot', '2', '11'],
            ['marks.3mle', 'octave', '4', '5'],
            ['marks.3mle', 'volume', '4', '9'],
        ]);
        assert.deepEqual(await page.$$eval('#diagnostic-counts li', (items) => items.map((item) => item.textContent)),
            ['length-dot: 1', 'octave: 1', 'volume: 1']);

        const selection = () => editorSelection(page, 'score');
        await page.click('#diagnostics li[data-kind="octave"]');
        const octave = shown.indexOf('<<');
        assert.deepEqual(await selection(), [octave, octave + 1]);
        // The focus follows once the place is in the window.
        await page.waitForFunction(() => document.activeElement.id === 'score');

        await page.focus('#diagnostics li[data-kind="volume"] button');
        await page.keyboard.press('Enter');
        const volume = shown.indexOf('V20');
        assert.deepEqual(await selection(), [volume, volume + 1]);
        await page.close();
    });

    test('a long source line in the list wraps instead of running out of it', async () => {
        const page = await openPage(session.context, session.server.url);
        const long = `[A]\n${'c d e f '.repeat(60)}V20 ${'g a b '.repeat(60)}\n`;
        await afterConversion(page, () => page.setInputFiles('#score-file', fileInput('long-line.3mle', long)));
        const widths = await page.$$eval('#diagnostics li pre', (blocks) =>
            blocks.map((block) => [block.scrollWidth, block.clientWidth]));
        assert.ok(widths.length > 0);
        for (const [scroll, client] of widths) assert.ok(scroll <= client, `${scroll} px in ${client} px`);
        await page.close();
    });

    test('a long list comes a batch at a time, in order, to the last diagnostic', async () => {
        const page = await openPage(session.context, session.server.url);
        const lines = Array.from({ length: 250 }, (_, index) => `C${index % 8} V20`);
        await afterConversion(page, () => page.fill('#score', `[A]\n${lines.join('\n')}\n`));
        const listed = () => page.$$eval('#diagnostics li', (items) => items.map((item) => Number(item.dataset.line)));
        assert.deepEqual(await listed(), Array.from({ length: 100 }, (_, index) => index + 2));
        assert.equal(await page.textContent('#diagnostics-more'), 'List 100 more of 150');
        await page.click('#diagnostics-more');
        await page.waitForFunction(() => document.querySelectorAll('#diagnostics li').length === 200);
        await page.click('#diagnostics-more');
        await page.waitForFunction(() => document.querySelectorAll('#diagnostics li').length === 250);
        assert.deepEqual(await listed(), Array.from({ length: 250 }, (_, index) => index + 2));
        assert.equal(await page.isHidden('#diagnostics-more'), true);
        assert.equal(await page.textContent('#diagnostic-summary'), 'quillbeat: 250 warnings (volume 250)');
        await page.close();
    });

    test('the example that changes in every way lists its committed diagnostics, the custom file first', async () => {
        const page = await openPage(session.context, session.server.url);
        await setOptions(page, { ft: true, ri: true });
        await afterConversion(page, () =>
            page.setInputFiles('#custom-file', fileInput('warnings.custom', readExample('warnings.custom'))));
        await afterConversion(page, () =>
            page.setInputFiles('#score-file', fileInput('warnings.3mle', readExample('warnings.3mle'))));
        const firstLines = await page.$$eval('#diagnostics li', (items) =>
            items.map((item) => item.textContent.split('\n')[0]));
        const expected = readExampleDiagnostics('warnings');
        assert.deepEqual([...firstLines, await page.textContent('#diagnostic-summary')], expected);

        // A diagnostic of the custom MML file selects its line there.
        await page.click('#diagnostics li[data-file="warnings.custom"][data-line="4"]');
        const custom = readExample('warnings.custom').toString('latin1').replace(/\r\n/g, '\n');
        const lineStart = custom.split('\n').slice(0, 3).join('\n').length + 1;
        await page.waitForFunction(() => document.activeElement.id === 'custom-text');
        assert.equal((await editorSelection(page, 'custom'))[0], lineStart);
        await page.close();
    });
});

describe('use', () => {
    test('every control has a label, and the keyboard alone reaches and sets an option', async () => {
        const page = await openPage(session.context, session.server.url);
        const unlabelled = await page.$$eval('input, textarea, button, select', (controls) =>
            controls.filter((control) => !(control.labels?.length || control.getAttribute('aria-label') ||
                control.textContent.trim())).map((control) => control.id || control.outerHTML));
        assert.deepEqual(unlabelled, []);

        let focused = '';
        for (let presses = 0; presses < 30 && focused !== 'opt-ft'; ++presses) {
            await page.keyboard.press('Tab');
            focused = await page.evaluate(() => document.activeElement.id);
        }
        assert.equal(focused, 'opt-ft');
        await afterConversion(page, () => page.keyboard.press('Space'));
        assert.match(await page.textContent('#command'), /^quillbeat -ft /);
        await page.close();
    });

    // Phone width, and 200 % zoom of a 1280 by 800 window.
    for (const [label, viewport] of [['phone', { width: 360, height: 740 }], ['zoom-200', { width: 640, height: 400 }],
        ['desktop', { width: 1280, height: 900 }]]) {
        test(`at ${label} width the page fits and is not blank`, async () => {
            const page = await openPage(session.context, session.server.url);
            await page.setViewportSize(viewport);
            await afterConversion(page, () =>
                page.setInputFiles('#score-file', fileInput('nocturne.3mle', readExample('nocturne.3mle'))));
            const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
            assert.ok(overflow <= 0, `${overflow} px wider than the window`);

            const png = await page.screenshot({ fullPage: true });
            fs.mkdirSync(screenshotDir, { recursive: true });
            fs.writeFileSync(path.join(screenshotDir, `${label}.png`), png);
            // The browser decodes its own screenshot; a blank page is nearly all one colour.
            const colours = await page.evaluate(async (base64) => {
                const image = new Image();
                image.src = `data:image/png;base64,${base64}`;
                await image.decode();
                const canvas = new OffscreenCanvas(image.width, image.height);
                const drawing = canvas.getContext('2d');
                drawing.drawImage(image, 0, 0);
                const pixels = new Uint32Array(drawing.getImageData(0, 0, image.width, image.height).data.buffer);
                const counts = new Map();
                for (const pixel of pixels) counts.set(pixel, (counts.get(pixel) || 0) + 1);
                return { distinct: counts.size, commonest: Math.max(...counts.values()) / pixels.length };
            }, png.toString('base64'));
            assert.ok(colours.distinct > 16 && colours.commonest < 0.95, JSON.stringify(colours));
            await page.close();
        });
    }
});
