// Draws the extension's icon, icon.png beside this file: a note whose flag is
// a quill, on a staff, in a rounded square. Pure arithmetic, no drawing
// library, so the same bytes come out on every machine:
//   node editors/vscode/images/make-icon.mjs [OUTPUT]
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const size = 128;
const samples = 4; // per pixel and axis

/** Distance from (x, y) to the segment a-b. */
function segment(x, y, ax, ay, bx, by) {
    const dx = bx - ax;
    const dy = by - ay;
    const t = Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)));
    return Math.hypot(x - ax - t * dx, y - ay - t * dy);
}

/** Whether (x, y) is inside the rounded square of the background. */
function inBackground(x, y) {
    const r = 22;
    const qx = Math.max(Math.abs(x - 64) - (64 - 4 - r), 0);
    const qy = Math.max(Math.abs(y - 64) - (64 - 4 - r), 0);
    return Math.hypot(qx, qy) <= r;
}

/** The colour at (x, y), as [r, g, b, a] in 0..1. */
function colour(x, y) {
    if (!inBackground(x, y)) return [0, 0, 0, 0];
    // Background: indigo, lighter towards the top left.
    const shade = (x + y) / 256;
    let c = [0.20 - 0.08 * shade, 0.22 - 0.08 * shade, 0.52 - 0.14 * shade];
    // The staff: five thin lines.
    for (let line = 0; line < 5; line++) {
        const ly = 44 + line * 12;
        if (Math.abs(y - ly) <= 1 && x >= 14 && x <= 114) c = [0.42, 0.46, 0.78];
    }
    // The note head, tilted, sitting on the fourth line.
    const hx = 50;
    const hy = 84;
    const angle = -0.45;
    const ux = (x - hx) * Math.cos(angle) - (y - hy) * Math.sin(angle);
    const uy = (x - hx) * Math.sin(angle) + (y - hy) * Math.cos(angle);
    const head = (ux / 13) ** 2 + (uy / 9) ** 2 <= 1;
    // The stem, rising from the head's right side.
    const stem = segment(x, y, 61.5, 80, 61.5, 26) <= 2.6;
    // The quill: a feather from the stem's top, bending to the right and down,
    // with a shaft down its middle left in the background's colour.
    let quill = false;
    let shaft = false;
    for (let i = 0; i <= 40; i++) {
        const t = i / 40;
        const px = 61.5 + 36 * t;
        const py = 26 + 34 * t * t;
        const width = 9 * Math.sin(Math.PI * Math.min(1, t * 1.15)) + 0.5;
        if (Math.hypot(x - px, y - py) <= width) quill = true;
        if (t < 0.95 && Math.hypot(x - px, y - py) <= 1.1) shaft = true;
    }
    if (head || stem || (quill && !shaft)) c = [0.98, 0.84, 0.36];
    return [c[0], c[1], c[2], 1];
}

/** The icon's pixels, RGBA, row by row, each row led by PNG's filter byte 0. */
export function pixels() {
    const rows = Buffer.alloc(size * (1 + size * 4));
    for (let y = 0; y < size; y++) {
        const at = y * (1 + size * 4);
        rows[at] = 0;
        for (let x = 0; x < size; x++) {
            const sum = [0, 0, 0, 0];
            for (let sy = 0; sy < samples; sy++) {
                for (let sx = 0; sx < samples; sx++) {
                    const [r, g, b, a] = colour(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples);
                    sum[0] += r * a;
                    sum[1] += g * a;
                    sum[2] += b * a;
                    sum[3] += a;
                }
            }
            const alpha = sum[3] / (samples * samples);
            const byte = (v) => Math.round(Math.max(0, Math.min(1, v)) * 255);
            const p = at + 1 + x * 4;
            rows[p] = alpha ? byte(sum[0] / sum[3]) : 0;
            rows[p + 1] = alpha ? byte(sum[1] / sum[3]) : 0;
            rows[p + 2] = alpha ? byte(sum[2] / sum[3]) : 0;
            rows[p + 3] = byte(alpha);
        }
    }
    return rows;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
}

/** The PNG file's bytes: 8-bit RGBA, no ancillary chunks. */
export function iconPng() {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header.set([8, 6, 0, 0, 0], 8);
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', header),
        chunk('IDAT', zlib.deflateSync(pixels(), { level: 9 })),
        chunk('IEND', Buffer.alloc(0)),
    ]);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const output = process.argv[2] || path.join(path.dirname(fileURLToPath(import.meta.url)), 'icon.png');
    fs.writeFileSync(output, iconPng());
}
