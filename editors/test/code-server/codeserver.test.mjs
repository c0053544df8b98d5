// The VS Code extension in a real VS Code: each .vsix of `downloads` (the
// release's linux-x64.vsix, QUILLBEAT_VSIX, with its server inside; the one
// for every platform, QUILLBEAT_VSIX_ANY, with a server on PATH) is installed
// into code-server, which this test starts on a free port of 127.0.0.1 with a
// new user-data and extensions folder, and drives with Chromium as a user would.
// With examples/warnings.3mle open it reads the editor itself: the Problems
// panel against the command line's -w (QUILLBEAT) for the same options, the
// code lenses and hovers of the table below, and "Convert to MSD" against the
// command line's MSD file. Screenshots go to QUILLBEAT_SHOTS when it is set.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const sourceDir = path.resolve(here, '..', '..', '..');
const codeServer = path.join(here, 'node_modules', 'code-server', 'out', 'node', 'entry.js');

// The score, and the settings the extension is given, each with the option of
// the command line it stands for.
const score = 'warnings.3mle';
const beside = ['warnings.custom'];
const settings = [
    ['quillbeat.findTempo', true, ['-ft']],
    ['quillbeat.removeInstruments', true, ['-ri']],
    ['quillbeat.customMMLFile', 'warnings.custom', ['-acf', 'warnings.custom']],
];
const options = settings.flatMap(([, , option]) => option);

// What the editor must show besides the Problems panel, one row a check; a
// check's kind names the function of `checks` that makes it. A text to see is
// a string (found whole) or a RegExp.
//   lens:  the code lenses above the first line holding `line` include `title`
//   hover: a hover on the first character of that line shows every text of `shows`
// `msdKey(channel)` is the content key that the command line's MSD file gives
// that channel, so that the hover is held to the converter's own map.
// A channel section's lens ends in its length as written ("FM1 · 7 bars 2
// beats", "FM1 · 9 bars 2/3 beat", "FM1 · 3 1/2 beats").
const count = String.raw`(\d+ )?\d+(/\d+)?`;
const length = `${count} (bars?|beats?)( ${count} beats?)?`;
const editorExpectations = ({ msdKey }) => [
    { kind: 'lens', line: '[Settings]', title: 'settings, not a channel' },
    { kind: 'lens', line: '[3MLE EXTENSION]', title: '3MLE extension, not a channel' },
    { kind: 'lens', line: '[Melody]', title: new RegExp(`^FM1 · ${length}$`) },
    { kind: 'lens', line: '[Counter]', title: new RegExp(`^FM2 · ${length}$`) },
    { kind: 'hover', line: '[Melody]', shows: ['[Melody]', msdKey('FM1'), 'FM1'] },
    { kind: 'hover', line: '[Bass]', shows: ['[Bass]', msdKey('FM3'), 'FM3'] },
    // On a diagnostic its message first, then the section, then the time there.
    { kind: 'hover', line: 'v20 cdef', shows: ['V20 is above 15 and is written as V15', '[Melody]', /At bar \d+, beat \d/] },
];

// The downloads tried, each in a code-server of its own: the .vsix of this
// platform, whose own server must be the one that runs, and the .vsix for
// every platform, which carries none, with the release's quillbeat-lsp
// (QUILLBEAT_LSP) in ~/.local/bin of a new Debian account, where the
// .tar.gz puts it. VS Code takes its PATH from a login shell, so the account's
// ~/.profile (from /etc/skel) is what puts that folder on it.
const downloads = [
    { name: 'linux-x64', vsix: 'QUILLBEAT_VSIX', server: 'inside' },
    { name: 'any platform', vsix: 'QUILLBEAT_VSIX_ANY', server: 'PATH' },
];

// Every wait of this test is bounded, and all of them together stay below the
// runner's --test-timeout (420 s): at most 90 s for code-server and the page to
// come, 60 s for the server to start, 20 s for each thing to be seen.
const startTimeout = 90000;
const serverTimeout = 60000;
const waitTimeout = 20000;

function required(name) {
    const value = process.env[name];
    assert.ok(value, `${name} is not set: .ci/vscode sets it`);
    return path.resolve(value);
}

/** chromium on PATH, as a user's own browser would be found. */
function chromiumOnPath() {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = path.join(dir, name);
            try {
                fs.accessSync(candidate, fs.constants.X_OK);
                return candidate;
            } catch { /* not here */ }
        }
    }
    throw new Error('no chromium on PATH (Debian: apt-get install chromium)');
}

/** Runs the command line in `dir`: its status, standard error and the MSD file it wrote. */
function commandLine(program, dir, args) {
    const output = path.join(dir, '..', 'command-line.msd');
    const result = spawnSync(program, [...args, '-of', output, score], { cwd: dir, encoding: 'latin1', timeout: 60000 });
    assert.ifError(result.error);
    return { status: result.status, stderr: result.stderr, msd: fs.readFileSync(output) };
}

/**
 * -w's diagnostics as the Problems panel words them, one a line, sorted:
 * "FILE:LINE:COL: SEVERITY: MESSAGE [KIND]", a whole-file one at 1:1.
 */
function diagnosticsOfW(stderr) {
    const lines = [];
    for (const line of stderr.split('\n')) {
        if (line === '' || line.startsWith(' ') || line.startsWith('quillbeat: ')) continue;
        const located = /^([^:]+):(\d+):(\d+): (warning|error): (.*) \[([a-z-]+)\]$/.exec(line);
        const whole = /^([^:]+): (warning|error): (.*) \[([a-z-]+)\]$/.exec(line);
        if (located) {
            const [, file, row, column, severity, message, kind] = located;
            lines.push(`${file}:${row}:${column}: ${severity}: ${message} [${kind}]`);
        } else if (whole) {
            const [, file, severity, message, kind] = whole;
            lines.push(`${file}:1:1: ${severity}: ${message} [${kind}]`);
        } else {
            lines.push(`unread line of -w: ${line}`);
        }
    }
    return lines.sort();
}

/** code-server, started in a process group of its own; resolves once it listens. */
function startCodeServer({ home, userData, extensions, workspace }) {
    const child = spawn(process.execPath, [codeServer, '--bind-addr', '127.0.0.1:0', '--auth', 'none',
        '--user-data-dir', userData, '--extensions-dir', extensions, '--disable-telemetry', '--disable-update-check',
        '--disable-workspace-trust', '--disable-getting-started-override', workspace], {
        detached: true, stdio: ['ignore', 'pipe', 'pipe'], env: environment(home),
    });
    let log = '';
    const listening = new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`code-server did not listen within ${startTimeout} ms:\n${log}`)),
            startTimeout);
        const read = (chunk) => {
            log += chunk;
            const address = /HTTP server listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(log);
            if (address) {
                clearTimeout(timer);
                resolve(address[1]);
            }
        };
        child.stdout.on('data', read);
        child.stderr.on('data', read);
        child.on('exit', (status) => {
            clearTimeout(timer);
            reject(new Error(`code-server ended with status ${status}:\n${log}`));
        });
    });
    const exited = new Promise((resolve) => child.on('exit', resolve));
    // Should this process be ended before stop(), code-server ends with it.
    const killGroup = () => {
        try {
            process.kill(-child.pid, 'SIGKILL');
        } catch { /* already ended */ }
    };
    const onSignal = () => {
        killGroup();
        process.exit(1);
    };
    process.on('exit', killGroup);
    process.on('SIGINT', onSignal);
    process.on('SIGTERM', onSignal);
    const forget = () => {
        process.off('exit', killGroup);
        process.off('SIGINT', onSignal);
        process.off('SIGTERM', onSignal);
    };
    return {
        listening,
        log: () => log,
        /** Ends code-server and every process it started (the server among them). */
        async stop() {
            for (const [signal, wait] of [['SIGTERM', 10000], ['SIGKILL', 5000]]) {
                try {
                    process.kill(-child.pid, signal);
                } catch {
                    break;
                }
                const ended = await Promise.race([exited.then(() => true),
                    new Promise((resolve) => setTimeout(() => resolve(false), wait))]);
                if (ended) break;
            }
            // Whatever of the group is left.
            killGroup();
            forget();
        },
    };
}

/**
 * The environment of code-server: a home of its own, and a PATH on which no
 * quillbeat-lsp of this checkout's builds stands.
 */
function environment(home) {
    const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
        XDG_DATA_HOME: path.join(home, '.local', 'share'), XDG_CACHE_HOME: path.join(home, '.cache') };
    env.PATH = (env.PATH || '').split(path.delimiter).filter((dir) => !dir.startsWith(sourceDir)).join(path.delimiter);
    return env;
}

/** The command lines of the processes running a program under `dir`. */
function processesUnder(dir) {
    const found = [];
    for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
        let args;
        try {
            args = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean);
        } catch {
            continue;
        }
        if (args.length && args[0].startsWith(dir + path.sep)) found.push(args);
    }
    return found;
}

async function poll(what, fn, timeout = waitTimeout) {
    const end = Date.now() + timeout;
    let last;
    for (;;) {
        last = await fn();
        if (last.done) return last.value;
        if (Date.now() > end) throw new Error(`${what}: not seen within ${timeout} ms; last seen: ${JSON.stringify(last.value)}`);
        await new Promise((resolve) => setTimeout(resolve, 250));
    }
}

/** Runs a command of the palette by its title, as typed. */
async function runCommand(page, title) {
    await page.keyboard.press('F1');
    const input = page.locator('.quick-input-widget .quick-input-box input');
    await input.waitFor({ timeout: waitTimeout });
    await input.fill(`>${title}`);
    const row = page.locator('.quick-input-list .monaco-list-row', { hasText: title }).first();
    await row.waitFor({ timeout: waitTimeout });
    await input.press('Enter');
}

/** Brings the score's line that holds `text` into view; its element in the editor. */
async function revealLine(page, lines, text) {
    const index = lines.findIndex((line) => line.includes(text));
    assert.ok(index >= 0, `no line of ${score} holds ${text}`);
    await runCommand(page, 'Go to Line/Column...');
    const input = page.locator('.quick-input-widget .quick-input-box input');
    await input.fill(`:${index + 1}`);
    await input.press('Enter');
    const line = page.locator('.monaco-editor .view-lines .view-line', { hasText: text }).first();
    await line.waitFor({ timeout: waitTimeout });
    return line;
}

/** Whether `seen` holds `wanted`, a string or a RegExp. */
function holds(seen, wanted) {
    return wanted instanceof RegExp ? wanted.test(seen) : seen.includes(wanted);
}

/** The titles of the code lenses drawn just above `line`. */
async function lensesAbove(page, line) {
    const box = await line.boundingBox();
    const lenses = await page.$$eval('.monaco-editor .codelens-decoration', (elements) => elements.map((element) => {
        const rect = element.getBoundingClientRect();
        const titles = [...element.querySelectorAll(':scope > a, :scope > span')].map((part) => part.innerText.trim());
        return { bottom: rect.bottom, titles };
    }));
    return lenses.filter((lens) => lens.bottom <= box.y + 1 && lens.bottom > box.y - box.height)
        .flatMap((lens) => lens.titles).filter((title) => title !== '' && title !== '|');
}

const checks = {
    async lens(page, lines, { line, title }) {
        const element = await revealLine(page, lines, line);
        // Fails, naming what it saw, when no such lens comes in time.
        await poll(`the code lens "${title}" above ${line}`, async () => {
            const seen = await lensesAbove(page, element);
            return { done: seen.some((seenTitle) => (title instanceof RegExp ? title.test(seenTitle) : seenTitle === title)),
                value: seen };
        });
    },
    async hover(page, lines, { line, shows }) {
        const element = await revealLine(page, lines, line);
        const box = await element.boundingBox();
        // The mouse comes from the left margin onto the line's first characters.
        await page.mouse.move(box.x - 20, box.y + box.height / 2);
        await page.mouse.move(box.x + 4, box.y + box.height / 2, { steps: 4 });
        await poll(`a hover on ${line} showing ${shows.join(', ')}`, async () => {
            const seen = await page.$$eval('.monaco-hover:not(.hidden) .monaco-hover-content',
                (elements) => elements.map((element) => element.innerText).join('\n'));
            return { done: shows.every((part) => holds(seen, part)), value: seen };
        });
        await page.mouse.move(0, box.y);
        await page.keyboard.press('Escape');
    },
};

/** The rows of the Problems panel in the wording of diagnosticsOfW, sorted. */
async function problemsPanel(page) {
    return (await page.$$eval('.markers-panel .monaco-list-row', (rows) => {
        const found = [];
        let file = '';
        for (const row of rows) {
            const label = row.querySelector('.resource-label-container .label-name');
            if (label) {
                file = label.innerText.trim();
                continue;
            }
            const text = (selector) => (row.querySelector(selector)?.innerText ?? '').trim();
            const place = /\[Ln (\d+), Col (\d+)\]/.exec(text('.marker-line')) || [];
            const icon = row.querySelector('.marker-icon');
            const severity = icon?.classList.contains('error') ? 'error' : icon?.classList.contains('warning') ? 'warning' : 'info';
            found.push(`${file}:${place[1]}:${place[2]}: ${severity}: ${text('.marker-message')} [${text('.marker-code')}]`
                + (text('.marker-source') === 'quillbeat' ? '' : ` from ${text('.marker-source')}`));
        }
        return found;
    })).sort();
}

for (const download of downloads) {
    test(`the .vsix for ${download.name} in code-server: Problems, lenses, hovers and Convert to MSD as the command line gives them`, async (t) => {
        const program = required('QUILLBEAT');
        const vsix = required(download.vsix);
        const shots = process.env.QUILLBEAT_SHOTS ? path.join(path.resolve(process.env.QUILLBEAT_SHOTS), download.name.replace(/ /g, '-')) : null;
        if (shots) fs.mkdirSync(shots, { recursive: true });
        const scratch = fs.realpathSync(fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-code-server-')));
        const dirs = Object.fromEntries(['home', 'userData', 'extensions', 'workspace'].map((name) => [name, path.join(scratch, name)]));
        for (const dir of Object.values(dirs)) fs.mkdirSync(dir);
        for (const file of [score, ...beside]) fs.copyFileSync(path.join(sourceDir, 'examples', file), path.join(dirs.workspace, file));
        fs.mkdirSync(path.join(dirs.userData, 'User'));
        fs.writeFileSync(path.join(dirs.userData, 'User', 'settings.json'), JSON.stringify({
            'workbench.startupEditor': 'none',
            'security.workspace.trust.enabled': false,
            'telemetry.telemetryLevel': 'off',
            'update.mode': 'none',
            'extensions.autoUpdate': false,
            'extensions.autoCheckUpdates': false,
            'extensions.ignoreRecommendations': true,
            'workbench.tips.enabled': false,
            ...Object.fromEntries(settings.map(([key, value]) => [key, value])),
        }, null, 2));

        // The command line, on the same files with the same options.
        const warned = commandLine(program, dirs.workspace, ['-w', ...options]);
        assert.equal(warned.status, 0, warned.stderr);
        const wanted = diagnosticsOfW(warned.stderr);
        assert.ok(wanted.length > 0, 'the command line gives no diagnostic to compare with');
        const plain = commandLine(program, dirs.workspace, options);
        assert.equal(plain.status, 0, plain.stderr);
        fs.rmSync(path.join(scratch, 'command-line.msd'));
        const msdKey = (channel) => {
            const definition = new RegExp(`^${channel}=(?:.*,)?(CH\\d+)\\r?$`, 'm').exec(plain.msd.toString('latin1'));
            assert.ok(definition, `the MSD file gives ${channel} no content key`);
            return definition[1];
        };
        const lines = fs.readFileSync(path.join(dirs.workspace, score), 'latin1').split('\n');

        // The .vsix installed as a user installs it from the command line.
        const install = spawnSync(process.execPath, [codeServer, '--user-data-dir', dirs.userData, '--extensions-dir',
            dirs.extensions, '--install-extension', vsix], { encoding: 'utf8', timeout: startTimeout, env: environment(dirs.home) });
        assert.ifError(install.error);
        assert.equal(install.status, 0, install.stdout + install.stderr);
        const installed = fs.readdirSync(dirs.extensions).filter((name) => name.startsWith('quillbeat.quillbeat-'));
        assert.equal(installed.length, 1, `installed: ${fs.readdirSync(dirs.extensions)}`);
        const ownServer = path.join(dirs.extensions, installed[0], 'server', 'quillbeat-lsp');
        let expectedServer = ownServer;
        if (download.server === 'inside') {
            assert.ok(fs.existsSync(ownServer), `the .vsix carries no server: ${ownServer}`);
        } else {
            assert.ok(!fs.existsSync(ownServer), `the .vsix carries a server: ${ownServer}`);
            for (const file of ['.profile', '.bashrc']) {
                fs.copyFileSync(path.join('/etc/skel', file), path.join(dirs.home, file));
            }
            const bin = path.join(dirs.home, '.local', 'bin');
            fs.mkdirSync(bin, { recursive: true });
            expectedServer = path.join(bin, 'quillbeat-lsp');
            fs.copyFileSync(required('QUILLBEAT_LSP'), expectedServer);
            fs.chmodSync(expectedServer, 0o755);
        }

        const server = startCodeServer(dirs);
        let browser = null;
        try {
            const address = await server.listening;
            const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run'];
            if (process.getuid?.() === 0) args.push('--no-sandbox');
            browser = await chromium.launch({ executablePath: chromiumOnPath(), args, timeout: startTimeout });
            const page = await browser.newPage({ viewport: { width: 1400, height: 1200 } });
            page.setDefaultTimeout(waitTimeout);
            await page.goto(`${address}/?folder=${encodeURIComponent(dirs.workspace)}`, { timeout: startTimeout });
            await page.locator('.monaco-workbench').waitFor({ timeout: startTimeout });
            // The score opened from the Explorer.
            await page.locator(`.explorer-folders-view .monaco-list-row[aria-label="${score}"]`)
                .dblclick({ timeout: startTimeout });
            await page.locator('.monaco-editor .view-lines').first().waitFor();

            // Without a server the other checks cannot pass: they are skipped.
            let noServer = false;
            const check = (name, fn) => t.test(name, { skip: noServer && 'no server runs' }, fn);
            await t.test(`the server that runs is the one ${download.server === 'inside' ? 'inside the .vsix' : 'on PATH'}`, async () => {
                noServer = true;
                // Of the programs in the scratch folder, only the server runs, with no argument.
                const running = await poll('a quillbeat-lsp started by the extension', async () => {
                    const found = processesUnder(scratch);
                    return { done: found.length > 0, value: found };
                }, serverTimeout).catch((error) => {
                    error.message += `\ncode-server's output:\n${server.log().slice(-3000)}`;
                    throw error;
                });
                noServer = false;
                assert.deepEqual(running, [[expectedServer]]);
            });

            await check('the Problems panel lists exactly the diagnostics of -w', async () => {
                // The status bar's count first: every diagnostic has come.
                const warnings = wanted.filter((line) => / warning: /.test(line)).length;
                const errors = wanted.filter((line) => / error: /.test(line)).length;
                await poll(`the status bar's count of ${errors} errors and ${warnings} warnings`, async () => {
                    const label = (await page.locator('#status\\.problems').getAttribute('aria-label')) ?? '';
                    const count = (word) => Number(new RegExp(`${word}: (\\d+)`).exec(label)?.[1] ?? 0);
                    return { done: count('Errors') === errors && count('Warnings') === warnings, value: label };
                });
                await page.keyboard.press('Control+Shift+M');
                await runCommand(page, 'View: Toggle Maximized Panel');
                const isDrift = (row) => row.endsWith(' [drift]');
                const listed = await poll('every row of the Problems panel', async () => {
                    const rows = await problemsPanel(page);
                    return { done: rows.filter((row) => !isDrift(row)).length >= wanted.length && rows.some(isDrift), value: rows };
                });
                if (shots) await page.screenshot({ path: path.join(shots, 'problems.png') });
                assert.deepEqual(listed.filter((row) => !isDrift(row)), wanted);
                // Beside them the server's drift notes, which -w does not give: each an
                // information at the header of a part shorter than the longest, [Melody].
                const headers = new Set(lines.flatMap((line, at) => (line.includes('[') && line.includes(']') ? [at + 1] : [])));
                const drifts = listed.filter(isDrift);
                assert.ok(drifts.length > 0, listed.join('\n'));
                for (const drift of drifts) {
                    const [, row, column] = /^[^:]+:(\d+):(\d+): info: /.exec(drift) ?? [];
                    assert.ok(headers.has(Number(row)) && column === '1', drift);
                    assert.match(drift, / plays .+ shorter than \[Melody\], which plays /);
                }
                assert.equal(new Set(drifts.map((drift) => drift.split(':')[1])).size, drifts.length, drifts.join('\n'));
                await runCommand(page, 'View: Toggle Maximized Panel');
                await runCommand(page, 'View: Hide Panel');
            });

            for (const row of editorExpectations({ msdKey })) {
                await check(`${row.kind} on ${row.line}`, async () => {
                    await checks[row.kind](page, lines, row);
                });
            }
            if (shots) {
                await revealLine(page, lines, '[Melody]');
                const element = page.locator('.monaco-editor .view-line', { hasText: '[Melody]' }).first();
                const box = await element.boundingBox();
                await page.mouse.move(box.x - 20, box.y + box.height / 2);
                await page.mouse.move(box.x + 4, box.y + box.height / 2, { steps: 4 });
                await page.locator('.monaco-hover:not(.hidden) .monaco-hover-content').first().waitFor().catch(() => {});
                await page.screenshot({ path: path.join(shots, 'editor.png') });
                await page.keyboard.press('Escape');
            }

            await check('"Convert to MSD" writes the bytes of the command line', async () => {
                const msd = path.join(dirs.workspace, `${score}.msd`);
                assert.ok(!fs.existsSync(msd));
                await runCommand(page, 'quillbeat: Convert to MSD');
                const toast = await poll('the message of the conversion', async () => {
                    const seen = await page.locator('.notifications-toasts .notification-toast').allInnerTexts();
                    return { done: seen.some((text) => text.includes('MSD file written')), value: seen };
                });
                assert.ok(toast.some((text) => text.includes(`MSD file written: ${msd}`)), toast.join('\n'));
                if (shots) await page.screenshot({ path: path.join(shots, 'convert.png') });
                assert.ok(fs.readFileSync(msd).equals(plain.msd), 'the MSD file of "Convert to MSD" differs from the command line\'s');
            });
        } finally {
            if (browser) await browser.close();
            await server.stop();
            // Nothing that code-server started is left running.
            const left = await poll('the end of every process of the extension', async () => {
                const found = processesUnder(scratch);
                return { done: found.length === 0, value: found };
            }, 10000).catch((error) => error);
            fs.rmSync(scratch, { recursive: true, force: true });
            if (left instanceof Error) throw left;
        }
    });
}
