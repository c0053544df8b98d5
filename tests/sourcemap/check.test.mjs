// The source map that -map writes, read by npm's source-map (its
// SourceMapConsumer), on every example and every corpus song: each MSD byte a
// conversion copied comes from the same letter of the score or the custom MML
// file, each byte it changed from a place a -w diagnostic names, and each byte
// the converter wrote itself from nowhere.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import sourceMap from 'source-map';

const { SourceMapConsumer } = sourceMap;

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const exe = path.resolve(process.env.QUILLBEAT_EXE || path.join(sourceDir, 'build/quillbeat'));
// -w in memory, printing each diagnostic with its range (tests/diagnostic_ranges_main.cpp).
const rangesExe = path.resolve(process.env.QUILLBEAT_RANGES_EXE ||
    path.join(sourceDir, 'build/tests/quillbeat_diagnostic_ranges'));
const corpusDir = path.resolve(process.env.QUILLBEAT_CORPUS ||
    path.join(sourceDir, '../shared/corpus/mml'));

// The options of each example, as the README gives them.
const examples = {
    nocturne: ['-ft', '-acf', 'nocturne.custom'],
    march: ['-ft', '-rc'],
    etude: ['-ri', '-ac', 'V12'],
    warnings: ['-ft', '-ri', '-acf', 'warnings.custom'],
};
const corpusOptions = [[], ['-ft', '-ri']];

/** Runs the command line (or `program`) in a scratch folder holding `files`. */
function convert(files, args, program = exe) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-map-'));
    try {
        for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
        const run = spawnSync(program, args, { cwd: dir, maxBuffer: 1 << 30 });
        if (run.error) throw new Error(`cannot run ${program}: ${run.error.message}`);
        if (program !== exe) return { status: run.status, stdout: run.stdout.toString('latin1') };
        const read = (name) => (fs.existsSync(path.join(dir, name)) ? fs.readFileSync(path.join(dir, name)) : null);
        return { status: run.status, stderr: run.stderr.toString('latin1'), msd: read('out.msd'), map: read('out.msd.map') };
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

/** The lines of a text as byte strings, split at LF, a CR before it dropped. */
function linesOf(bytes) {
    return bytes.toString('latin1').split('\n').map((line) => line.replace(/\r$/, ''));
}

/**
 * The -w diagnostics of `file`, by line, from the lines of JSON `ranges`
 * prints: each the range of columns from its column over its length, or to
 * the line's end for a length of 0, and its kind.
 */
function diagnosticsOf(ranges, file, lines) {
    const byLine = new Map();
    for (const text of ranges.split('\n')) {
        if (!text) continue;
        const diagnostic = JSON.parse(text);
        if (diagnostic.file !== file || diagnostic.line === 0) continue;
        const last = diagnostic.length > 0 ? diagnostic.column + diagnostic.length - 1
            : lines[diagnostic.line - 1].length;
        if (!byLine.has(diagnostic.line)) byLine.set(diagnostic.line, []);
        byLine.get(diagnostic.line).push({ kind: diagnostic.kind, first: diagnostic.column, last });
    }
    return byLine;
}

/**
 * A length a join of two equal notes wrote that keeps their length, which -w
 * does not tell: the origin is the "&" of NOTE DIGIT & NOTE DIGIT, and the
 * byte is half the digit (1 stays 1).
 */
function isLengthKeepingJoin(scoreLine, column, byte) {
    const join = scoreLine.slice(column - 3, column + 2);
    const match = /^([a-z])([0-9])&([a-z])([0-9])$/i.exec(join);
    if (!match || match[1].toUpperCase() !== match[3].toUpperCase() || match[2] !== match[4]) return false;
    const digit = Number(match[2]);
    return digit % 2 === 0 && digit !== 0 && byte === String(digit === 1 ? 1 : digit / 2);
}

/**
 * Checks one conversion's map against its MSD file and sources; returns the
 * number of bytes checked and the failures, each described.
 */
async function checkMap({ msd, map }, ranges, sources, scoreName) {
    const raw = JSON.parse(map.toString('utf8'));
    const failures = [];
    assert.equal(raw.version, 3);
    assert.equal(raw.file, 'out.msd');
    assert.equal(raw.x_quillbeat_columns, 'bytes');
    // The map names the bytes of the MSD file beside it.
    assert.equal(raw.x_quillbeat_msd_size, msd.length);
    assert.equal(raw.x_quillbeat_msd_sha256, createHash('sha256').update(msd).digest('hex'));
    assert.equal(raw.sources[0], scoreName);
    const sourceLines = new Map(raw.sources.map((name) => [name, linesOf(sources[name])]));
    const diagnostics = diagnosticsOf(ranges, scoreName, sourceLines.get(scoreName));
    const msdLines = linesOf(msd);

    const segments = msdLines.map(() => []);
    await SourceMapConsumer.with(raw, null, (consumer) => {
        consumer.eachMapping((mapping) => segments[mapping.generatedLine - 1].push(mapping),
            null, SourceMapConsumer.GENERATED_ORDER);
        // The reader's own lookup agrees with the segments at each one's start.
        for (const line of segments) {
            for (const mapping of line) {
                const found = consumer.originalPositionFor({ line: mapping.generatedLine, column: mapping.generatedColumn });
                if (found.source !== mapping.source || found.line !== mapping.originalLine || found.column !== mapping.originalColumn) {
                    failures.push(`lookup at ${mapping.generatedLine}:${mapping.generatedColumn} gives ${JSON.stringify(found)}`);
                }
            }
        }
    });

    let checked = 0;
    msdLines.forEach((text, index) => {
        const lineSegments = segments[index];
        // Only the values of content lines and of custom MML definitions
        // come from a source; the -ac text (in no source) and @0 do not.
        const content = /^CH\d+=/.exec(text);
        const definition = /^C\d+=/.exec(text);
        const valueStart = content || definition ? text.indexOf('=') + 1 : text.length + 1;
        let segment = -1;
        let lastOrigin = null;
        for (let column = 0; column <= text.length; ++column) {
            while (segment + 1 < lineSegments.length && lineSegments[segment + 1].generatedColumn <= column) ++segment;
            const mapping = segment >= 0 ? lineSegments[segment] : null;
            const place = `MSD ${index + 1}:${column + 1}`;
            if (!mapping || mapping.source === null) {
                // Every byte of a content line's MML has one; the -ac text has none.
                const mustHaveOrigin = content && column >= valueStart && column < text.length &&
                    text.slice(valueStart) !== '@0';
                if (mustHaveOrigin) failures.push(`${place} '${text[column]}' has no origin`);
                continue;
            }
            if (column < valueStart || column >= text.length) {
                failures.push(`${place} is written by the converter but maps to ${mapping.source}`);
                continue;
            }
            ++checked;
            const originLine = mapping.originalLine;
            const originColumn = mapping.originalColumn + (column - mapping.generatedColumn) + 1;
            const sourceLine = (sourceLines.get(mapping.source) || [])[originLine - 1];
            const byte = text[column];
            const written = sourceLine === undefined ? undefined : sourceLine[originColumn - 1];
            const described = `${place} '${byte}' from ${mapping.source}:${originLine}:${originColumn} '${written}'`;
            if (content && lastOrigin && mapping.source === lastOrigin.source &&
                (originLine < lastOrigin.line || (originLine === lastOrigin.line && originColumn < lastOrigin.column))) {
                failures.push(`${described} goes back from ${lastOrigin.line}:${lastOrigin.column}`);
            }
            lastOrigin = { source: mapping.source, line: originLine, column: originColumn };
            if (written !== undefined && written.toUpperCase() === byte.toUpperCase()) continue;
            // A changed byte: inside the range of a diagnostic of the score.
            const ranges = mapping.source === scoreName ? diagnostics.get(originLine) || [] : [];
            if (ranges.some((range) => range.first <= originColumn && originColumn <= range.last)) continue;
            if (mapping.source === scoreName && isLengthKeepingJoin(sourceLine, originColumn, byte)) continue;
            failures.push(`${described}: changed, and in no diagnostic's range`);
        }
    });
    return { checked, failures };
}

/** Converts with and without -w (same map), checks the map, and reports. */
async function checkConversion(t, label, files, scoreName, options) {
    const plain = convert(files, [...options, '-map', '-of', 'out.msd', scoreName]);
    const warned = convert(files, [...options, '-w', '-map', '-of', 'out.msd', scoreName]);
    const bare = convert(files, [...options, '-of', 'out.msd', scoreName]);
    assert.equal(plain.status, 0, `${label}: ${plain.stderr}`);
    assert.equal(warned.status, 0, label);
    assert.ok(plain.map, `${label}: a map is written`);
    assert.ok(plain.msd.equals(bare.msd), `${label}: the same MSD file with -map as without it`);
    assert.ok(plain.msd.equals(warned.msd), `${label}: the same MSD file with -w`);
    assert.ok(plain.map.equals(warned.map), `${label}: the same map with -w`);
    const sources = { [scoreName]: files[scoreName] };
    const customIndex = options.indexOf('-acf');
    if (customIndex >= 0) sources[options[customIndex + 1]] = files[options[customIndex + 1]];
    const ranges = convert(files, [...options, scoreName], rangesExe);
    assert.equal(ranges.status, 0, `${label}: the diagnostics and their ranges`);
    const { checked, failures } = await checkMap(warned, ranges.stdout, sources, scoreName);
    console.log(`source map ${label}: ${checked} bytes checked, ${failures.length} failures`);
    assert.deepEqual(failures.slice(0, 10), [], label);
    assert.ok(checked > 0, `${label}: bytes are checked`);
    return checked;
}

test('the map of every example', async (t) => {
    let total = 0;
    for (const [name, options] of Object.entries(examples)) {
        const files = {};
        for (const file of fs.readdirSync(path.join(sourceDir, 'examples'))) {
            if (file.startsWith(`${name}.`)) files[file] = fs.readFileSync(path.join(sourceDir, 'examples', file));
        }
        total += await checkConversion(t, name, files, `${name}.3mle`, options);
    }
    console.log(`source map examples: ${total} bytes checked, 0 failures`);
    // A score the converter refuses gets no map.
    const refused = convert({ 'unsectioned.3mle': fs.readFileSync(path.join(sourceDir, 'examples/unsectioned.3mle')) },
        ['-map', '-of', 'out.msd', 'unsectioned.3mle']);
    assert.equal(refused.status, 1);
    assert.equal(refused.map, null);
});

/** The corpus songs, each a score of its parts in channel sections. */
function corpusScores() {
    const scores = [];
    for (const dir of [corpusDir, path.join(corpusDir, 'assembled')]) {
        if (!fs.existsSync(dir)) continue;
        for (const name of fs.readdirSync(dir).sort()) {
            if (!name.endsWith('.mml')) continue;
            const text = fs.readFileSync(path.join(dir, name), 'latin1');
            const sections = [];
            for (const match of text.matchAll(/mml@([^;]*);/gi)) {
                for (const part of match[1].split(',')) {
                    const mml = part.replace(/[\r\n]/g, '');
                    if (!mml) continue;
                    sections.push(`[Part ${sections.length + 1}]`);
                    for (let start = 0; start < mml.length; start += 120) sections.push(mml.slice(start, start + 120));
                }
            }
            if (sections.length) scores.push({ name: path.basename(name, '.mml'), score: Buffer.from(`${sections.join('\r\n')}\r\n`, 'latin1') });
        }
    }
    return scores;
}

test('the map of every corpus song', async (t) => {
    const scores = corpusScores();
    if (!scores.length) {
        t.skip(`no corpus songs in ${corpusDir} (QUILLBEAT_CORPUS names another folder)`);
        return;
    }
    let total = 0;
    for (const { name, score } of scores) {
        for (const options of corpusOptions) {
            total += await checkConversion(t, `${name} ${options.join(' ') || '(no options)'}`,
                { [`${name}.3mle`]: score }, `${name}.3mle`, options);
        }
    }
    console.log(`source map corpus: ${scores.length} songs, ${total} bytes checked, 0 failures`);
});

test('a map is UTF-8 JSON whatever bytes the names have', async () => {
    // Each byte that is no part of a UTF-8 character is U+FFFD in the map; on
    // POSIX "\" and ":" are bytes of a name.
    const cases = [
        { score: Buffer.from('caf\xe9.3mle', 'latin1'), source: 'caf\ufffd.3mle', file: 'x.msd' },
        { score: Buffer.from('\xe2\x82\xff:\\.3mle', 'latin1'), source: '\ufffd\ufffd\ufffd:\\.3mle', file: 'x.msd' },
        { score: Buffer.from('caf\xc3\xa9.3mle', 'latin1'), source: 'café.3mle', file: 'x.msd' },
    ];
    for (const { score, source, file } of cases) {
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quillbeat-map-'));
        try {
            fs.writeFileSync(Buffer.concat([Buffer.from(`${dir}/`), score]), '[Lead]\r\nt120 v20 c4&c4\r\n');
            // An argument of any bytes, which node passes only as UTF-8, made by printf.
            const octal = [...score].map((byte) => `\\${byte.toString(8).padStart(3, '0')}`).join('');
            const run = spawnSync('/bin/sh', ['-c', 'exec "$0" -map -of "$1" "$(printf "$2")"', exe, file, octal],
                { cwd: dir });
            assert.equal(run.status, 0, source);
            const bytes = fs.readFileSync(path.join(dir, `${file}.map`));
            const text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
            const raw = JSON.parse(text);
            assert.deepEqual(raw.sources, [source]);
            assert.equal(raw.file, file);
            await SourceMapConsumer.with(raw, null, (consumer) => {
                assert.deepEqual(consumer.sources, [source]);
                const named = [];
                consumer.eachMapping((mapping) => named.push(mapping.source));
                assert.ok(named.includes(source), 'segments from the score');
            });
        } finally {
            fs.rmSync(dir, { recursive: true, force: true });
        }
    }
});
