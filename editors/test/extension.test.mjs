// The extension's own code (src/extension.js) against stand-ins for the VS Code
// API and the language client: what it hands the server at the start, and
// what "Convert to MSD" sends and shows; and the real server's answer to the
// command, in the fields the extension reads.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import Module from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import test from 'node:test';
import { exampleScores, msdDefinitions } from './channels.mjs';
import { editorsDir } from './dumps.mjs';

function harness(config) {
    const seen = { messages: [], requests: [], lines: [], commands: new Map(), clients: [], views: new Map(), shown: [] };
    const disposable = () => ({ dispose() {} });
    const vscode = {
        workspace: {
            getConfiguration: (section) => {
                assert.equal(section, 'quillbeat');
                return { get: (key) => config[key] };
            },
            onDidChangeConfiguration: disposable,
            onDidChangeTextDocument: disposable,
            openTextDocument: async (uri) => ({ uri }),
        },
        Uri: { parse: (text) => text },
        Range: class { constructor(...place) { this.place = place; } },
        EventEmitter: class { constructor() { this.event = disposable; } fire() {} },
        TreeItem: class { constructor(label, collapsible) { Object.assign(this, { label, collapsible }); } },
        TreeItemCollapsibleState: { None: 0, Collapsed: 1, Expanded: 2 },
        window: {
            activeTextEditor: null,
            registerTreeDataProvider: (id, provider) => {
                seen.views.set(id, provider);
                return { dispose() {} };
            },
            onDidChangeActiveTextEditor: disposable,
            showTextDocument: async (document, options) => seen.shown.push([document.uri, options.selection.place]),
            createOutputChannel: () => ({ appendLine: (line) => seen.lines.push(line), show() {}, dispose() {} }),
            showInformationMessage: (text) => seen.messages.push(['info', text]),
            showWarningMessage: (text) => seen.messages.push(['warning', text]),
            showErrorMessage: (text) => seen.messages.push(['error', text]),
        },
        commands: {
            registerCommand: (name, fn) => {
                seen.commands.set(name, fn);
                return { dispose() {} };
            },
        },
    };
    class LanguageClient {
        constructor(id, name, serverOptions, clientOptions) {
            seen.clients.push({ id, serverOptions, clientOptions });
        }
        start() { return Promise.resolve(); }
        stop() { return Promise.resolve(); }
        sendRequest(type, params) {
            seen.requests.push([typeof type === 'string' ? type : type.method, params]);
            return Promise.resolve(seen.reply);
        }
    }
    const client = { LanguageClient, TransportKind: { stdio: 0 }, ExecuteCommandRequest: { type: { method: 'workspace/executeCommand' } } };
    const load = Module._load;
    Module._load = function (request, ...rest) {
        if (request === 'vscode') return vscode;
        if (request === 'vscode-languageclient/node') return client;
        return load.call(this, request, ...rest);
    };
    const file = path.join(editorsDir, 'vscode', 'src', 'extension.js');
    const require = Module.createRequire(file);
    // Every module of the extension is loaded again, on this harness's stand-ins.
    for (const loaded of Object.keys(require.cache)) {
        if (loaded.startsWith(path.dirname(file) + path.sep)) delete require.cache[loaded];
    }
    try {
        return { extension: require(file), vscode, seen };
    } finally {
        Module._load = load;
    }
}

const config = {
    serverPath: '/opt/bin/quillbeat-lsp', findTempo: true, removeInstruments: false, removeComments: true,
    customMML: 'V12', customMMLFile: 'song.custom', maxDiagnostics: 200, allowWritesOutsideFolder: false, beatsPerBar: 3,
};

test('the client starts the server of quillbeat.serverPath with the settings under "quillbeat"', async () => {
    const { extension, seen } = harness(config);
    await extension.activate({ subscriptions: [] });
    assert.equal(seen.clients.length, 1);
    const [{ serverOptions, clientOptions }] = seen.clients;
    // No transport named and no argument: the client adds none (a quillbeat-lsp
    // before --stdio refuses any), and starts the program on its standard input and output.
    assert.deepEqual(serverOptions.run, { command: '/opt/bin/quillbeat-lsp', args: [] });
    assert.deepEqual(serverOptions.debug, serverOptions.run);
    assert.deepEqual(clientOptions.initializationOptions, {
        quillbeat: {
            findTempo: true, removeInstruments: false, removeComments: true, customMML: 'V12', customMMLFile: 'song.custom',
            maxDiagnostics: 200, allowWritesOutsideFolder: false, beatsPerBar: 3,
        },
    });
    assert.equal(clientOptions.synchronize.configurationSection, 'quillbeat');
    assert.deepEqual(clientOptions.documentSelector, [{ language: '3mle' }]);
    assert.ok(seen.commands.has('quillbeat.convertToMsd'));
});

test('Convert to MSD saves the score, asks the server and tells how it went', async (t) => {
    // [the server's reply, the message shown, what goes to the output channel]
    const cases = [
        [{ status: 0, output: '/scores/song.3mle.msd', console: 'quillbeat MML Compiler.' },
            ['info', 'MSD file written: /scores/song.3mle.msd'], ['quillbeat MML Compiler.']],
        [{ status: 1, output: '/scores/song.3mle.msd', console: 'Syntax error. Undefined section' },
            ['error', 'Convert to MSD failed (exit status 1); see the quillbeat output.'], ['Syntax error. Undefined section']],
    ];
    for (const [reply, message, lines] of cases) {
        await t.test(`exit status ${reply.status}`, async () => {
            const { extension, vscode, seen } = harness(config);
            await extension.activate({ subscriptions: [] });
            let saved = 0;
            vscode.window.activeTextEditor = {
                document: { languageId: '3mle', isDirty: true, save: async () => { saved++; }, uri: { toString: () => 'file:///scores/song.3mle' } },
            };
            seen.reply = reply;
            await seen.commands.get('quillbeat.convertToMsd')();
            assert.equal(saved, 1);
            assert.deepEqual(seen.requests, [['workspace/executeCommand', { command: 'quillbeat.convert', arguments: ['file:///scores/song.3mle'] }]]);
            assert.deepEqual(seen.messages, [message]);
            assert.deepEqual(seen.lines, lines);
        });
    }
    await t.test('another file type: nothing is sent', async () => {
        const { extension, vscode, seen } = harness(config);
        await extension.activate({ subscriptions: [] });
        vscode.window.activeTextEditor = { document: { languageId: 'plaintext' } };
        await seen.commands.get('quillbeat.convertToMsd')();
        assert.deepEqual(seen.requests, []);
        assert.equal(seen.messages[0][0], 'warning');
    });
});

/** Talks JSON-RPC over stdio with a language server; request() resolves with the reply's result. */
function rpc(program, args = []) {
    const child = spawn(program, args, { stdio: ['pipe', 'pipe', 'inherit'] });
    child.stdin.on('error', () => {});
    let buffer = Buffer.alloc(0);
    const waiting = new Map();
    child.stdout.on('data', (chunk) => {
        buffer = Buffer.concat([buffer, chunk]);
        for (;;) {
            const end = buffer.indexOf('\r\n\r\n');
            if (end < 0) return;
            const length = Number(/Content-Length: *(\d+)/i.exec(buffer.slice(0, end).toString())[1]);
            if (buffer.length < end + 4 + length) return;
            const message = JSON.parse(buffer.slice(end + 4, end + 4 + length).toString());
            buffer = buffer.slice(end + 4 + length);
            if ('id' in message && waiting.has(message.id)) waiting.get(message.id)(message);
        }
    });
    // A server that ends fails every request still waiting, rather than leaving it hanging.
    const exited = new Promise((resolve) => child.on('exit', resolve));
    exited.then((status) => {
        for (const resolve of waiting.values()) resolve({ error: { message: `the server ended with status ${status}` } });
        waiting.clear();
    });
    let next = 1;
    const send = (message) => {
        const body = Buffer.from(JSON.stringify({ jsonrpc: '2.0', ...message }));
        child.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
        child.stdin.write(body);
    };
    return {
        request: (method, params) => new Promise((resolve) => {
            const id = next++;
            waiting.set(id, resolve);
            send({ id, method, params });
        }),
        notify: (method, params) => send({ method, params }),
        exited,
    };
}

test('quillbeat-lsp answers quillbeat.convert with the fields the command reads', async (t) => {
    const server = path.resolve(process.env.QUILLBEAT_LSP || path.join(editorsDir, '..', 'build', 'lsp', 'quillbeat-lsp'));
    if (!fs.existsSync(server)) {
        t.skip(`no language server at ${server} (QUILLBEAT_LSP names another)`);
        return;
    }
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-convert-'));
    const score = path.join(dir, 'song.3mle');
    fs.writeFileSync(score, '[Lead]\nt120 o4 cde\n');
    // Started as a language client starts it for the stdio transport.
    const lsp = rpc(server, ['--stdio']);
    await lsp.request('initialize', { processId: null, rootUri: pathToFileURL(dir).href, capabilities: {},
        initializationOptions: { quillbeat: { findTempo: true } } });
    lsp.notify('initialized', {});
    const reply = await lsp.request('workspace/executeCommand', { command: 'quillbeat.convert', arguments: [pathToFileURL(score).href] });
    await lsp.request('shutdown', null);
    lsp.notify('exit', null);
    assert.equal(await lsp.exited, 0);
    assert.equal(reply.error, undefined, JSON.stringify(reply.error));
    const { status, output, console: text } = reply.result;
    assert.equal(status, 0, text);
    assert.equal(output, `${score}.msd`);
    assert.equal(typeof text, 'string');
    assert.match(fs.readFileSync(output, 'latin1'), /T120O4CDE/);
});

test('the Channels view shows the server\'s channel map of each example, a click going to the section', async (t) => {
    const server = path.resolve(process.env.QUILLBEAT_LSP || path.join(editorsDir, '..', 'build', 'lsp', 'quillbeat-lsp'));
    if (!fs.existsSync(server)) {
        t.skip(`no language server at ${server} (QUILLBEAT_LSP names another)`);
        return;
    }
    const lsp = rpc(server);
    await lsp.request('initialize', { processId: null, rootUri: null, capabilities: {} });
    lsp.notify('initialized', {});
    const { extension, vscode, seen } = harness(config);
    await extension.activate({ subscriptions: [] });
    const view = seen.views.get('quillbeat.channels');
    for (const score of exampleScores) {
        const uri = pathToFileURL(score).href;
        const text = fs.readFileSync(score, 'latin1');
        lsp.notify('textDocument/didOpen', { textDocument: { uri, languageId: '3mle', version: 1, text } });
        // The stand-in client answers with what the real server answers.
        seen.reply = (await lsp.request('quillbeat/channelMap', { textDocument: { uri } })).result;
        vscode.window.activeTextEditor = { document: { languageId: '3mle', uri: { toString: () => uri } } };
        seen.requests.length = 0;
        const rows = await view.getChildren();
        assert.deepEqual(seen.requests, [['quillbeat/channelMap', { textDocument: { uri } }]]);
        const items = rows.map((row) => view.getTreeItem(row));
        // "FM1" with "Melody  CH1", "FMR" with "-", as the MSD file's lines name the keys.
        const channels = items.slice(0, 18).map((item) => `${item.label} ${item.description === '-' ? '' : item.description.split('  ')[1]}`);
        assert.deepEqual(channels, msdDefinitions(score), path.basename(score));
        assert.equal(items[18].label, 'Played on no channel');
        const first = items.find((item) => item.command);
        await seen.commands.get(first.command.command)(...first.command.arguments);
        const [shownUri, [line, character]] = seen.shown.pop();
        assert.equal(shownUri, uri);
        assert.equal(text.split('\n')[line][character], '[');
    }
    await lsp.request('shutdown', null);
    lsp.notify('exit', null);
    assert.equal(await lsp.exited, 0);
});
