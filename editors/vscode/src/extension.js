// The VS Code face of quillbeat: starts quillbeat-lsp for 3MLE scores, hands
// it the quillbeat.* settings and runs its conversion for "Convert to MSD".
'use strict';

const vscode = require('vscode');
const { LanguageClient, ExecuteCommandRequest } = require('vscode-languageclient/node');
const { registerChannelView } = require('./channels');
const { findServer, noServerMessage } = require('./serverlookup');

const serverSettings = [
    'findTempo', 'removeInstruments', 'removeComments', 'customMML', 'customMMLFile', 'maxDiagnostics',
    'allowWritesOutsideFolder',
    'beatsPerBar',
];

let client = null;
let output = null;
let toldNoServer = false;

/** The server's own settings, sent under "quillbeat" at the start and on every change. */
function settings() {
    const config = vscode.workspace.getConfiguration('quillbeat');
    const result = {};
    for (const key of serverSettings) result[key] = config.get(key);
    return result;
}

function startClient(context) {
    const server = findServer({
        setting: vscode.workspace.getConfiguration('quillbeat').get('serverPath'),
        extensionPath: context.extensionPath,
    });
    if (!server) {
        if (!toldNoServer) vscode.window.showErrorMessage(noServerMessage);
        toldNoServer = true;
        return Promise.resolve();
    }
    // Standard input and output, with no transport named: the client then adds
    // no --stdio, which a quillbeat-lsp older than this extension refuses.
    const executable = { command: server.command, args: [] };
    const serverOptions = { run: executable, debug: executable };
    const clientOptions = {
        documentSelector: [{ language: '3mle' }],
        initializationOptions: { quillbeat: settings() },
        outputChannel: output,
        synchronize: { configurationSection: 'quillbeat' },
    };
    client = new LanguageClient('quillbeat', 'quillbeat', serverOptions, clientOptions);
    context.subscriptions.push({ dispose: () => client && client.stop() });
    return client.start();
}

/** "Convert to MSD": the server converts the score as it is saved and tells how it went. */
async function convert() {
    const editor = vscode.window.activeTextEditor;
    if (!editor || editor.document.languageId !== '3mle') {
        vscode.window.showWarningMessage('Convert to MSD: open a 3MLE score first.');
        return;
    }
    if (editor.document.isDirty) await editor.document.save();
    if (!client) {
        vscode.window.showErrorMessage('Convert to MSD: quillbeat-lsp is not running.');
        return;
    }
    const uri = editor.document.uri.toString();
    const result = await client.sendRequest(ExecuteCommandRequest.type, { command: 'quillbeat.convert', arguments: [uri] });
    const status = result && typeof result.status === 'number' ? result.status : -1;
    if (result && result.console) {
        output.appendLine(result.console);
    }
    if (status === 0) {
        vscode.window.showInformationMessage(`MSD file written: ${result.output}`);
    } else {
        output.show(true);
        vscode.window.showErrorMessage(`Convert to MSD failed (exit status ${status}); see the quillbeat output.`);
    }
}

async function activate(context) {
    output = vscode.window.createOutputChannel('quillbeat');
    context.subscriptions.push(output);
    context.subscriptions.push(vscode.commands.registerCommand('quillbeat.convertToMsd', convert));
    registerChannelView(context, () => client);
    context.subscriptions.push(vscode.workspace.onDidChangeConfiguration(async (event) => {
        if (event.affectsConfiguration('quillbeat.serverPath')) {
            // A server set after none was found starts too.
            if (client) await client.stop();
            client = null;
            await startClient(context);
        }
    }));
    try {
        await startClient(context);
    } catch (error) {
        vscode.window.showErrorMessage(`quillbeat-lsp did not start (${error.message}); set quillbeat.serverPath.`);
    }
}

async function deactivate() {
    if (client) await client.stop();
}

module.exports = { activate, deactivate };
