// zorviCorrector package web in the browser: the page it writes holds the
// students' copy of the exercise and nothing hidden, opens from disk on its
// own, and its module checks a program on the embedded exercise there.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const h = require('./helpers');

const NATIVE = process.env.ZORVI_NATIVE_BUILD || path.join(h.ROOT, 'build', 'default');
const CORRECTOR = path.join(NATIVE, 'corrector', 'zorviCorrector');
const EXERCISE = path.join(h.EXAMPLES, 'exercises', 'max_table');

function packagePage() {
  fs.mkdirSync(h.ARTIFACTS, { recursive: true });
  const out = path.join(h.ARTIFACTS, 'max_table.html');
  execFileSync(CORRECTOR, ['package', 'web', EXERCISE, '-o', out, '--page', h.PAGE], { encoding: 'utf8' });
  return out;
}

function embeddedBundle(html) {
  const m = /<script type="application\/json" id="zorvi-exercise">([^<]*)<\/script>/.exec(html);
  assert.ok(m, 'the page carries the exercise');
  return JSON.parse(m[1]);
}

test('the packaged page holds the visible cases, and neither the hidden ones nor the reference', () => {
  const html = fs.readFileSync(packagePage(), 'utf8');
  const bundle = embeddedBundle(html);
  assert.equal(bundle.name, 'Maximum of a table');
  assert.match(bundle.cases, /name = "four values"/);
  assert.match(bundle.cases, /name = "not a cleared machine"/);
  for (const hidden of ['the floor is larger', 'random table', 'solution.asm']) assert.ok(!html.includes(hidden), hidden);
  // Not a line of the teacher's solution.
  for (const line of fs.readFileSync(path.join(EXERCISE, 'solution.asm'), 'utf8').split('\n')) {
    if (line.trim().length > 12) assert.ok(!html.includes(line), line);
  }
  // One file: nothing is loaded from beside it.
  assert.ok(!/<script[^>]* src=/.test(html));
  assert.ok(!/<link[^>]* rel="stylesheet"/.test(html));
});

test('the packaged page opens from disk alone, and its module checks a program on the embedded exercise', async () => {
  const page = packagePage();
  // Copied alone into a folder of its own, so that nothing beside it could be loaded.
  const dir = h.tempDir('zorvi-web-exercise-');
  const alone = path.join(dir, 'page.html');
  fs.copyFileSync(page, alone);
  const browser = await h.launch();
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const tab = await context.newPage();
    const errors = [];
    const requests = [];
    tab.on('pageerror', (e) => errors.push(e));
    tab.on('request', (r) => { if (!r.url().startsWith('data:')) requests.push(r.url()); });
    await tab.goto('file://' + alone);
    await tab.waitForSelector('body[data-ready="true"]');
    assert.deepEqual(errors, []);
    assert.deepEqual(requests.filter((u) => u !== 'file://' + alone && !u.startsWith('blob:')), [], 'no other file is loaded');

    const solution = fs.readFileSync(path.join(EXERCISE, 'solution.asm'), 'utf8');
    const wrong = fs.readFileSync(path.join(EXERCISE, 'wrong_reads_twice.asm'), 'utf8');
    const results = await tab.evaluate(async ([programs]) => {
      const M = await ZorviCore();
      const enc = new TextEncoder();
      const dec = new TextDecoder();
      const json = (n) => JSON.parse(dec.decode(M.HEAPU8.subarray(M._zw_json(), M._zw_json() + n)));
      const bundle = enc.encode(document.getElementById('zorvi-exercise').textContent);
      M.HEAPU8.set(bundle, M._zw_input_buffer());
      const opened = json(M._zw_exercise_open(bundle.length));
      const checks = programs.map((p) => {
        const bytes = enc.encode(p);
        M.HEAPU8.set(bytes, M._zw_source_buffer());
        return json(M._zw_exercise_check(bytes.length));
      });
      return { opened, checks };
    }, [[solution, wrong]]);
    assert.equal(results.opened.ok, true, results.opened.error);
    assert.deepEqual(results.opened.cases.map((c) => c.name), ['four values', 'not a cleared machine']);
    const [right, twice] = results.checks;
    assert.equal(right.score, right.max_score);
    assert.ok(twice.score < twice.max_score);
    const failed = twice.cases.find((c) => !c.passed);
    assert.ok(failed.failures.some((f) => f.what === 'reads of port 3'), JSON.stringify(failed.failures));
    // The grader's lines: each failure as "what: expected X, came Y", then the command that repeats the run.
    for (const f of failed.failures) assert.ok(failed.text.includes(`${f.what}: expected ${f.expected}, came ${f.actual}\n`), f.what);
    assert.match(failed.text, /\nreproduce: zorvi program\.bin --quiet --no-wait /);
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the packaged page opens its exercise at load, and Check shows each visible case\'s verdict', async () => {
  const browser = await h.launch();
  try {
    const tab = await browser.newPage();
    const errors = [];
    tab.on('pageerror', (e) => errors.push(e));
    await tab.goto('file://' + packagePage());
    await tab.waitForSelector('body[data-ready="true"]');
    await tab.waitForFunction(() => document.getElementById('exercise-name').textContent === 'Maximum of a table');
    assert.match(await tab.textContent('#exercise-statement'), /finds the largest byte of a table/);
    await h.setSource(tab, fs.readFileSync(path.join(EXERCISE, 'wrong_reads_twice.asm'), 'utf8'));
    await tab.click('#check');
    await tab.waitForSelector('#check-results li[data-verdict]');
    const verdicts = await tab.$$eval('#check-results li[data-verdict]', (items) => items.map((li) => li.dataset.verdict));
    assert.equal(verdicts.length, 2);
    assert.ok(verdicts.includes('fail'));
    assert.match(await tab.textContent('#check-results'), /reads of port 3/);

    await h.setSource(tab, fs.readFileSync(path.join(EXERCISE, 'solution.asm'), 'utf8'));
    await tab.click('#check');
    await tab.waitForFunction(() => [...document.querySelectorAll('#check-results li[data-verdict]')].every((li) => li.dataset.verdict === 'pass'));
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
  }
});
