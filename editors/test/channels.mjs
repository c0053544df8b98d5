// What the MSD files of the examples define: each channel definition line's
// channel and the content key it ends in ("" when none), for comparing the
// channel maps of the editors with them.
import fs from 'node:fs';
import path from 'node:path';
import { sourceDir } from './dumps.mjs';

export const examplesDir = path.join(sourceDir, 'examples');
export const exampleScores = fs.readdirSync(examplesDir).filter((name) => name.endsWith('.msd')).sort()
    .map((name) => path.join(examplesDir, name.replace(/\.msd$/, '.3mle')));

/** ["FM1 CH1", ..., "FMR ", ...] of the MSD file beside `score`. */
export function msdDefinitions(score) {
    return fs.readFileSync(score.replace(/\.3mle$/, '.msd'), 'latin1').split('\r\n')
        .map((line) => /^(FM[1-9]|FMR|PSG[1-3]|SCC[1-5])=(?:.*,)?(CH\d+)?$/.exec(line)).filter(Boolean)
        .map(([, channel, key]) => `${channel} ${key || ''}`);
}
