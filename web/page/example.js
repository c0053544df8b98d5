// Scores to start from, for an empty page: two of the bundled examples.
import nocturne from '../../examples/nocturne.3mle';
import warnings from '../../examples/warnings.3mle';

export const exampleScores = [
    { name: 'nocturne.3mle', title: 'a nocturne for three FM voices and a PSG bell', text: nocturne },
    { name: 'warnings.3mle', title: 'a score with every change the conversion makes', text: warnings },
];
