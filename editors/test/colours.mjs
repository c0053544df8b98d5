// Colour differences as a reader sees them: CIE76 ΔE, the distance of two
// sRGB colours in CIE L*a*b* (D65 white).

/** [r, g, b] in 0..255 of "#RRGGBB", "#RGB" or "rgb(r, g, b)". */
export function rgbOf(colour) {
    const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(colour);
    if (hex) {
        const digits = hex[1].length === 3 ? [...hex[1]].map((c) => c + c).join('') : hex[1];
        return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16));
    }
    const rgb = /^rgba?\((\d+), (\d+), (\d+)(?:, 1)?\)$/.exec(colour);
    if (rgb) return rgb.slice(1, 4).map(Number);
    throw new Error(`not an opaque colour: ${colour}`);
}

/** CIE L*a*b* of an sRGB colour. */
export function labOf(colour) {
    const [r, g, b] = rgbOf(colour).map((v) => {
        const c = v / 255;
        return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    const xyz = [
        (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047,
        0.2126 * r + 0.7152 * g + 0.0722 * b,
        (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883,
    ];
    const [fx, fy, fz] = xyz.map((t) => (t > 216 / 24389 ? Math.cbrt(t) : (24389 / 27 * t + 16) / 116));
    return [116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)];
}

/** CIE76 ΔE of two colours. */
export function deltaE(first, second) {
    const [a, b] = [labOf(first), labOf(second)];
    return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/** The classes a musician must tell apart, each from every other. */
export const MEASURED_CLASSES = [
    'note', 'length-number', 'dot', 'tie', 'octave', 'volume', 'tempo', 'instrument', 'length', 'rest',
    'reserved', 'section', 'key', 'value',
];

/** Every pair of `colours` (class to colour) closer than `limit`, as [first, second, ΔE]; and the closest pair. */
export function closePairs(colours, limit) {
    const names = Object.keys(colours);
    const close = [];
    let closest = null;
    names.forEach((first, i) => names.slice(i + 1).forEach((second) => {
        const distance = deltaE(colours[first], colours[second]);
        if (distance < limit) close.push([first, second, distance]);
        if (!closest || distance < closest[2]) closest = [first, second, distance];
    }));
    return { close, closest };
}
