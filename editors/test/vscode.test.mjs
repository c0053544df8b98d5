// The VS Code extension: the .vsix that @vscode/vsce built holds the grammar,
// the settings and the problem matchers, and the matchers read exactly the
// first lines of the "-w" diagnostics.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { editorsDir, sourceDir } from './dumps.mjs';

const vscodeDir = path.join(editorsDir, 'vscode');
const vsix = path.resolve(process.env.QUILLBEAT_VSIX || path.join(vscodeDir, 'quillbeat.vsix'));
const program = path.resolve(process.env.QUILLBEAT || path.join(sourceDir, 'build', 'quillbeat'));
const manifest = JSON.parse(fs.readFileSync(path.join(vscodeDir, 'package.json'), 'utf8'));

function unzip(...args) {
    const result = spawnSync('unzip', args, { encoding: 'utf8', maxBuffer: 1 << 26 });
    if (result.error) throw result.error;
    assert.equal(result.status, 0, result.stderr);
    return result.stdout;
}

test('the .vsix holds the grammar, the settings, the command and the problem matchers', () => {
    const files = unzip('-Z1', vsix).split('\n').filter(Boolean);
    for (const file of ['extension/package.json', 'extension/language-configuration.json',
        'extension/syntaxes/3mle.tmLanguage.json', 'extension/dist/extension.js']) {
        assert.ok(files.includes(file), `${file} is not in the .vsix: ${files}`);
    }
    assert.ok(!files.some((file) => file.startsWith('extension/node_modules/')), 'node_modules is packed');
    const packed = JSON.parse(unzip('-p', vsix, 'extension/package.json'));
    const { contributes } = packed;
    assert.deepEqual(contributes.languages.map((l) => [l.id, l.extensions]), [['3mle', ['.3mle']]]);
    assert.deepEqual(contributes.grammars.map((g) => [g.language, g.scopeName, g.path]),
        [['3mle', 'source.3mle', './syntaxes/3mle.tmLanguage.json']]);
    assert.equal(unzip('-p', vsix, 'extension/syntaxes/3mle.tmLanguage.json'),
        fs.readFileSync(path.join(vscodeDir, 'syntaxes', '3mle.tmLanguage.json'), 'utf8'));
    assert.deepEqual(Object.keys(contributes.configuration.properties).sort(), [
        'quillbeat.allowWritesOutsideFolder', 'quillbeat.beatsPerBar', 'quillbeat.customMML', 'quillbeat.customMMLFile',
        'quillbeat.findTempo', 'quillbeat.maxDiagnostics',
        'quillbeat.removeComments', 'quillbeat.removeInstruments', 'quillbeat.serverPath']);
    assert.deepEqual(contributes.commands.map((c) => [c.command, c.title]), [['quillbeat.convertToMsd', 'Convert to MSD']]);
    assert.deepEqual(contributes.problemMatchers.map((m) => m.name), ['quillbeat', 'quillbeat-file']);
    assert.equal(packed.main, './dist/extension.js');
    // The bundle names every setting it hands the server.
    const bundle = unzip('-p', vsix, 'extension/dist/extension.js');
    for (const key of ['findTempo', 'removeInstruments', 'removeComments', 'customMML', 'customMMLFile', 'maxDiagnostics',
        'allowWritesOutsideFolder', 'beatsPerBar', 'quillbeat.convert']) {
        assert.ok(bundle.includes(`"${key}"`), `the bundle does not name ${key}`);
    }
});

test('the .vsix shows the icon make-icon.mjs draws and the README as its page, and names no repository of its own making', async () => {
    const files = unzip('-Z1', vsix).split('\n').filter(Boolean);
    const packed = JSON.parse(unzip('-p', vsix, 'extension/package.json'));
    assert.equal(packed.icon, 'images/icon.png');
    assert.ok(files.includes('extension/images/icon.png'), `no icon in the .vsix: ${files}`);
    assert.ok(!files.includes('extension/images/make-icon.mjs'), 'the icon\'s script is packed');
    const committed = fs.readFileSync(path.join(vscodeDir, 'images', 'icon.png'));
    const shipped = spawnSync('unzip', ['-p', vsix, 'extension/images/icon.png'], { maxBuffer: 1 << 20 }).stdout;
    assert.ok(shipped.equals(committed), 'the .vsix\'s icon is not the committed one');
    // The committed PNG holds the pixels the script draws: 128 by 128, RGBA.
    const chunks = new Map();
    for (let at = 8; at < committed.length;) {
        const length = committed.readUInt32BE(at);
        const type = committed.toString('latin1', at + 4, at + 8);
        chunks.set(type, Buffer.concat([chunks.get(type) ?? Buffer.alloc(0), committed.subarray(at + 8, at + 8 + length)]));
        at += 12 + length;
    }
    const header = chunks.get('IHDR');
    assert.deepEqual([header.readUInt32BE(0), header.readUInt32BE(4), header[8], header[9]], [128, 128, 8, 6]);
    const { pixels } = await import(pathToFileURL(path.join(vscodeDir, 'images', 'make-icon.mjs')).href);
    assert.ok(zlib.inflateSync(chunks.get('IDAT')).equals(pixels()),
        'icon.png is not what make-icon.mjs draws: run node editors/vscode/images/make-icon.mjs');
    // The project's address is the release's to give (tools/release); this build knows none.
    assert.equal(packed.repository, undefined, 'the .vsix names a repository no one gave it');
    assert.equal(unzip('-p', vsix, 'extension/readme.md'), fs.readFileSync(path.join(vscodeDir, 'README.md'), 'utf8'));
});

/** What a problem matcher of package.json takes from each line it matches. */
function matches(name, lines) {
    const { pattern } = manifest.contributes.problemMatchers.find((m) => m.name === name);
    const regexp = new RegExp(pattern.regexp);
    const found = [];
    for (const line of lines) {
        const m = regexp.exec(line);
        if (!m) continue;
        const where = pattern.line ? `:${m[pattern.line]}:${m[pattern.column]}` : '';
        found.push(`${m[pattern.file]}${where}: ${m[pattern.severity]}: ${m[pattern.message]} [${m[pattern.code]}]`);
    }
    return found;
}

test('$quillbeat reads every located diagnostic and $quillbeat-file every whole-file one', () => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-matcher-'));
    for (const [dir, args, diagnostics] of [
        [path.join(sourceDir, 'examples'), ['-ft', '-ri', '-acf', 'warnings.custom', 'warnings.3mle'], 'warnings.diagnostics'],
        [path.join(sourceDir, 'examples'), ['unsectioned.3mle'], 'unsectioned.diagnostics'],
        [path.join(editorsDir, 'test'), ['quoted.3mle'], 'quoted.diagnostics'],
    ]) {
        const result = spawnSync(program, ['-w', '-of', path.join(scratch, 'out.msd'), ...args], { cwd: dir, encoding: 'utf8' });
        assert.ifError(result.error);
        const lines = `${result.stdout}\n${result.stderr}`.split('\n');
        const want = fs.readFileSync(path.join(dir, diagnostics), 'utf8').split('\n')
            .filter((line) => line && !line.startsWith('quillbeat: '));
        const located = matches('quillbeat', lines);
        const whole = matches('quillbeat-file', lines);
        assert.deepEqual(located, want.filter((line) => /^[^:]+:\d+:\d+: /.test(line)), diagnostics);
        assert.deepEqual(whole, want.filter((line) => !/^[^:]+:\d+:\d+: /.test(line)), diagnostics);
    }
});
