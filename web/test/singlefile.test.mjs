// The page in one file, quillbeat.html, opened from the disk as a user opens
// it by double-click: no server, no network. Each example converts, and the
// download holds the command line's bytes.
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';

import {
    download, examples, launchBrowser, openExample, pageDir, readExample, runNative,
} from './support.mjs';

const singlePage = path.resolve(process.env.QUILLBEAT_SINGLE_PAGE || path.join(pageDir, '..', 'quillbeat.html'));
let browser;
let context;
before(async () => {
    browser = await launchBrowser();
    context = await browser.newContext({ acceptDownloads: true, offline: true });
});
after(async () => browser?.close());

test('quillbeat.html from file:// converts each example as the command line does, offline', async () => {
    const requests = [];
    const page = await context.newPage();
    page.on('request', (request) => requests.push(request.url()));
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(pathToFileURL(singlePage).href);
    await page.waitForFunction(() => Number(document.getElementById('status').dataset.done) > 0);
    // Its script is inside: the word for index.html opened from the disk is not for it.
    assert.equal(await page.isHidden('#file-note'), true);
    for (const example of examples) {
        await openExample(page, example);
        const scoreName = `${example.name}.3mle`;
        const score = readExample(scoreName);
        const args = [];
        if (example.ft) args.push('-ft');
        if (example.ri) args.push('-ri');
        if (example.rc) args.push('-rc');
        args.push('-w');
        if (example.ac) args.push('-ac', example.ac);
        if (example.custom) args.push('-acf', example.custom);
        args.push(scoreName);
        const native = runNative({ score, scoreName, custom: example.custom && readExample(example.custom),
            customName: example.custom }, args);
        assert.equal(native.status, 0, example.name);
        assert.equal(await page.textContent('#status'), '0', example.name);
        const saved = await download(page);
        assert.equal(saved.name, `${scoreName}.msd`);
        assert.deepEqual(saved.bytes, native.msd, example.name);
    }
    assert.deepEqual(problems, []);
    // Nothing was asked of anything but the file itself and what it made in memory.
    assert.deepEqual(requests.filter((url) => !/^(file|blob|data):/.test(url)), []);
    assert.ok(requests.some((url) => url.startsWith('blob:')), 'the worker started from the file');
    await page.close();
});
