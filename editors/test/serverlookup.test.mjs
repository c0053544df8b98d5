// Which server the VS Code extension starts, against a stand-in for the VS
// Code API: the quillbeat.serverPath setting, else the extension's own, else
// one on PATH; with none, one message naming the setting and the doc.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import Module from 'node:module';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { editorsDir } from './dumps.mjs';

const srcDir = path.join(editorsDir, 'vscode', 'src');

/** The extension loaded afresh on stand-ins; `config` is the quillbeat.* settings. */
function load(config) {
    const seen = { errors: [], commands: [], configListeners: [] };
    const disposable = () => ({ dispose() {} });
    const vscode = {
        workspace: {
            getConfiguration: () => ({ get: (key) => config[key] }),
            onDidChangeConfiguration: (listener) => {
                seen.configListeners.push(listener);
                return { dispose() {} };
            },
            onDidChangeTextDocument: disposable,
        },
        // What the channel view asks for when the extension starts.
        EventEmitter: class { constructor() { this.event = disposable; } fire() {} },
        TreeItem: class {},
        TreeItemCollapsibleState: { None: 0, Expanded: 2 },
        window: {
            createOutputChannel: () => ({ appendLine() {}, show() {}, dispose() {} }),
            showErrorMessage: (text) => seen.errors.push(text),
            registerTreeDataProvider: disposable,
            onDidChangeActiveTextEditor: disposable,
        },
        commands: { registerCommand: () => ({ dispose() {} }) },
    };
    class LanguageClient {
        constructor(id, name, serverOptions) { seen.commands.push(serverOptions.run.command); }
        start() { return Promise.resolve(); }
        stop() { return Promise.resolve(); }
    }
    const client = { LanguageClient, TransportKind: { stdio: 0 }, ExecuteCommandRequest: { type: {} } };
    const original = Module._load;
    Module._load = function (request, ...rest) {
        if (request === 'vscode') return vscode;
        if (request === 'vscode-languageclient/node') return client;
        return original.call(this, request, ...rest);
    };
    const require = Module.createRequire(path.join(srcDir, 'extension.js'));
    for (const file of fs.readdirSync(srcDir)) delete require.cache[path.join(srcDir, file)];
    try {
        return { extension: require(path.join(srcDir, 'extension.js')), seen };
    } finally {
        Module._load = original;
    }
}

function makeFile(file) {
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, '#!/bin/sh\n', { mode: 0o755 });
    return file;
}

test('the server is the setting, else the extension\'s own, else the one on PATH', async (t) => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-lookup-'));
    t.after(() => fs.rmSync(root, { recursive: true, force: true }));
    const own = makeFile(path.join(root, 'extension', 'server', 'quillbeat-lsp'));
    const onPath = makeFile(path.join(root, 'bin', 'quillbeat-lsp'));
    fs.mkdirSync(path.join(root, 'bare'));
    // A folder of that name on PATH is no server.
    fs.mkdirSync(path.join(root, 'decoy', 'quillbeat-lsp'), { recursive: true });
    const searchPath = [path.join(root, 'decoy'), path.join(root, 'bin')].join(path.delimiter);
    const cases = [
        { name: 'setting', serverPath: '/opt/q/quillbeat-lsp', extension: 'extension', want: '/opt/q/quillbeat-lsp' },
        { name: 'own server', serverPath: '', extension: 'extension', want: own },
        { name: 'blank setting', serverPath: '  ', extension: 'extension', want: own },
        { name: 'PATH', serverPath: undefined, extension: 'bare', want: onPath },
    ];
    const savedPath = process.env.PATH;
    t.after(() => { process.env.PATH = savedPath; });
    process.env.PATH = searchPath;
    for (const c of cases) {
        const { extension, seen } = load({ serverPath: c.serverPath });
        await extension.activate({ subscriptions: [], extensionPath: path.join(root, c.extension) });
        assert.deepEqual(seen.commands, [c.want], c.name);
        assert.deepEqual(seen.errors, [], c.name);
    }
});

test('with no server anywhere it says so once, naming the setting and the doc, and starts none', async (t) => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-lookup-'));
    t.after(() => fs.rmSync(root, { recursive: true, force: true }));
    const savedPath = process.env.PATH;
    t.after(() => { process.env.PATH = savedPath; });
    process.env.PATH = root;
    const config = { serverPath: '' };
    const { extension, seen } = load(config);
    const context = { subscriptions: [], extensionPath: root };
    await extension.activate(context);
    const changed = { affectsConfiguration: (key) => key === 'quillbeat.serverPath' };
    await seen.configListeners[0](changed);
    assert.deepEqual(seen.commands, []);
    assert.equal(seen.errors.length, 1, seen.errors.join('\n'));
    assert.match(seen.errors[0], /quillbeat\.serverPath/);
    assert.match(seen.errors[0], /doc\/editors\.md/);
    // Set then, the server starts without a restart.
    config.serverPath = '/opt/q/quillbeat-lsp';
    await seen.configListeners[0](changed);
    assert.deepEqual(seen.commands, ['/opt/q/quillbeat-lsp']);
});

test('on Windows the own server and the one on Path are quillbeat-lsp.exe', () => {
    const { findServer } = Module.createRequire(import.meta.url)(path.join(srcDir, 'serverlookup.js'));
    const files = new Set(['C:\\ext\\server\\quillbeat-lsp', 'D:\\bin\\quillbeat-lsp.exe']);
    const exists = (file) => files.has(file);
    // The POSIX name alone is not the Windows server.
    const lookup = { setting: '', extensionPath: 'C:\\ext', platform: 'win32', exists,
        env: { Path: 'C:\\nowhere;D:\\bin' } };
    assert.deepEqual(findServer(lookup), { command: 'D:\\bin\\quillbeat-lsp.exe', from: 'PATH' });
    files.add('C:\\ext\\server\\quillbeat-lsp.exe');
    assert.deepEqual(findServer(lookup), { command: 'C:\\ext\\server\\quillbeat-lsp.exe', from: 'extension' });
    assert.equal(findServer({ ...lookup, extensionPath: 'E:\\other', env: {} }), null);
});
