// The "Channels" view of a score: who plays what, asked of quillbeat-lsp
// (quillbeat/channelMap). The 18 output channels of the MSD file, each with
// the section that plays it, then the sections no channel plays; a click
// goes to the section's header.
'use strict';

const vscode = require('vscode');

// A change of the score waits this long for the next before the view asks again.
const TYPING_DELAY_MS = 300;

/** The rows of the view for the server's map of the score `uri`. */
function channelRows(map, uri) {
    const sectionRow = (label, section) => ({
        label, uri, section,
        description: section ? `${section.name}  ${section.contentKey}` : '-',
    });
    const rows = map.channels.map(({ channel, section }) => sectionRow(channel, section));
    rows.push({
        label: 'Played on no channel',
        description: map.unplayed.length ? String(map.unplayed.length) : 'none',
        children: map.unplayed.map((section) => sectionRow(section.name, section)),
    });
    return rows;
}

class ChannelMapProvider {
    constructor(getClient) {
        this.getClient = getClient;
        this.emitter = new vscode.EventEmitter();
        this.onDidChangeTreeData = this.emitter.event;
    }

    refresh() {
        this.emitter.fire();
    }

    async getChildren(row) {
        if (row) return row.children || [];
        const editor = vscode.window.activeTextEditor;
        const client = this.getClient();
        if (!editor || editor.document.languageId !== '3mle' || !client) return [];
        const uri = editor.document.uri.toString();
        const map = await client.sendRequest('quillbeat/channelMap', { textDocument: { uri } });
        return map ? channelRows(map, uri) : [];
    }

    getTreeItem(row) {
        const item = new vscode.TreeItem(row.label, row.children
            ? vscode.TreeItemCollapsibleState.Expanded : vscode.TreeItemCollapsibleState.None);
        item.description = row.description;
        if (row.section) {
            item.command = { command: 'quillbeat.goToSection', title: 'Go to the section', arguments: [row.uri, row.section.range] };
        }
        return item;
    }
}

/** Opens the score `uri` with the range (the protocol's) of a section's header selected. */
async function goToSection(uri, range) {
    const document = await vscode.workspace.openTextDocument(vscode.Uri.parse(uri));
    const selection = new vscode.Range(range.start.line, range.start.character, range.end.line, range.end.character);
    await vscode.window.showTextDocument(document, { selection });
}

/** The view and its command; `getClient()` gives the running client, or null. */
function registerChannelView(context, getClient) {
    const provider = new ChannelMapProvider(getClient);
    let timer = null;
    context.subscriptions.push(
        vscode.window.registerTreeDataProvider('quillbeat.channels', provider),
        vscode.commands.registerCommand('quillbeat.goToSection', goToSection),
        vscode.window.onDidChangeActiveTextEditor(() => provider.refresh()),
        vscode.workspace.onDidChangeTextDocument((event) => {
            if (event.document.languageId !== '3mle') return;
            clearTimeout(timer);
            timer = setTimeout(() => provider.refresh(), TYPING_DELAY_MS);
        }),
        { dispose: () => clearTimeout(timer) });
    return provider;
}

module.exports = { registerChannelView };
