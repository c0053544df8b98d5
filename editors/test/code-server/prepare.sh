#!/usr/bin/env bash
# After `npm ci --ignore-scripts` here: makes code-server's VS Code runnable,
# as code-server's own install script does, less what it would download from
# outside the npm registry. Its dependencies are installed as its
# npm-shrinkwrap.json pins them, and the native modules a session needs are
# built from their sources (g++, make, python3). Left out: the ripgrep binary
# that @vscode/ripgrep fetches from elsewhere (only search and "Go to File"
# use it), the dependencies of the built-in extensions (TypeScript), and the
# modules for the terminal, proxies, Kerberos and Windows.
set -euo pipefail
cd "$(dirname "$0")"
root=node_modules/code-server
test -f "$root/package.json" || { echo "prepare.sh: run npm ci --ignore-scripts first" >&2; exit 1; }

# The password hashing that code-server loads at its start, built from source
# when its download fails.
npm rebuild --no-audit --no-fund --loglevel=error argon2

cd "$root/lib/vscode"
npm install --omit=dev --ignore-scripts --no-audit --no-fund --loglevel=error
npm rebuild --no-audit --no-fund --loglevel=error @vscode/spdlog native-watchdog
# VS Code looks for its bundled modules in node_modules.asar, and for the
# command line scripts by the names code-server's install gives them.
ln -sfn node_modules node_modules.asar
ln -sfn code-linux.sh bin/remote-cli/code-server
ln -sfn browser-linux.sh bin/helpers/browser.sh
