// The ERT tests of quillbeat-mode, in Emacs with the site's packages (Eglot).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import test from 'node:test';
import { editorsDir } from './dumps.mjs';

test('quillbeat-mode passes its ERT tests', () => {
    const result = spawnSync('emacs', ['--batch', '-L', path.join(editorsDir, 'emacs'),
        '-l', path.join(editorsDir, 'test', 'quillbeat-mode-tests.el'), '-f', 'ert-run-tests-batch-and-exit'],
    { encoding: 'utf8', timeout: 60000 });
    assert.ifError(result.error);
    assert.equal(result.status, 0, result.stderr);
});
