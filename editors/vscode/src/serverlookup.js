// Which quillbeat-lsp the extension starts: the one the quillbeat.serverPath
// setting names, else the one packed in the extension's server/ folder (a
// platform's .vsix carries its own), else one on PATH.
'use strict';

const fs = require('fs');
const path = require('path');

/** The server's file name on `platform`. */
function serverFileName(platform) {
    return platform === 'win32' ? 'quillbeat-lsp.exe' : 'quillbeat-lsp';
}

function isFile(file) {
    try {
        return fs.statSync(file).isFile();
    } catch {
        return false;
    }
}

/**
 * The server to start, { command, from } with `from` one of "setting",
 * "extension" and "PATH"; null when there is none. `extensionPath` is the
 * extension's folder, `env` the environment whose PATH is searched, `exists`
 * tells whether a path is a file.
 */
function findServer({ setting, extensionPath, platform = process.platform, env = process.env, exists = isFile }) {
    if (typeof setting === 'string' && setting.trim() !== '') return { command: setting, from: 'setting' };
    const paths = platform === 'win32' ? path.win32 : path.posix;
    const name = serverFileName(platform);
    if (extensionPath) {
        const own = paths.join(extensionPath, 'server', name);
        if (exists(own)) return { command: own, from: 'extension' };
    }
    const searchPath = (platform === 'win32' ? env.Path || env.PATH : env.PATH) || '';
    for (const dir of searchPath.split(paths.delimiter)) {
        if (dir === '') continue;
        const candidate = paths.join(dir, name);
        if (exists(candidate)) return { command: candidate, from: 'PATH' };
    }
    return null;
}

/** What the extension says, once, when it finds no server. */
const noServerMessage = 'quillbeat: no quillbeat-lsp found (not set in quillbeat.serverPath, not in this '
    + 'extension, not on PATH). Set quillbeat.serverPath to the path of quillbeat-lsp; see doc/editors.md, '
    + '"VS Code".';

module.exports = { findServer, serverFileName, noServerMessage };
