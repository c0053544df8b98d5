// Makes the page in one file: reads the built page's folder and writes one
// HTML file with its style, its script, the worker, the module's script and
// the WebAssembly module (in base64) inside, so that it opens from the disk,
// offline. Usage: node singlefile.mjs PAGE_DIR OUTPUT
import fs from 'node:fs';
import path from 'node:path';

const [pageDir, output] = process.argv.slice(2);
if (!pageDir || !output) {
    console.error('usage: node singlefile.mjs PAGE_DIR OUTPUT');
    process.exit(2);
}
const read = (name) => fs.readFileSync(path.join(pageDir, name), 'utf8');

/** `html` with `tag` replaced by `replacement`; fails when the page has no such tag. */
function replaceTag(html, tag, replacement) {
    const at = html.indexOf(tag);
    if (at < 0 || html.indexOf(tag, at + 1) >= 0) {
        throw new Error(`${pageDir}/index.html: expected ${tag} once`);
    }
    return html.slice(0, at) + replacement + html.slice(at + tag.length);
}

/** A script's text as it can stand inside a script element: "</script" cannot end it early. */
function scriptText(name) {
    const text = read(name);
    if (/<!--/.test(text)) throw new Error(`${name}: "<!--" cannot stand in an inline script`);
    // In JavaScript, "<\/" means "</" wherever the two can stand: in strings,
    // templates, regular expressions and comments.
    return text.replace(/<\/(script)/gi, '<\\/$1');
}

const style = read('style.css');
if (/<\/style/i.test(style)) throw new Error('style.css: "</style" cannot stand in a style element');
// JSON with every "<" escaped cannot end its script element.
const inlined = JSON.stringify({
    worker: read('worker.js'),
    module: read('quillbeat.js'),
    engine: read('engine.js'),
    wasm: fs.readFileSync(path.join(pageDir, 'quillbeat.wasm')).toString('base64'),
}).replace(/</g, '\\u003c');

let html = read('index.html');
html = replaceTag(html, '<link rel="stylesheet" href="style.css">', `<style>\n${style}</style>`);
html = replaceTag(html, '<script type="module" src="app.js"></script>',
    `<script type="application/json" id="quillbeat-inlined">${inlined}</script>\n` +
    `<script type="module">\n${scriptText('app.js')}</script>`);
fs.writeFileSync(output, html);
