// Exercises in the page (the Check button): opened from a link or a file, checked on the
// student's program by the module's grading core, each case's verdict,
// expected and actual values, feedback and zorviCorrector's own text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const h = require('./helpers');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

const DIR = path.join(h.EXAMPLES, 'exercises', 'sum_table');
const CASES = fs.readFileSync(path.join(DIR, 'cases.toml'), 'utf8');
const read = (name) => fs.readFileSync(path.join(DIR, name), 'utf8');

// What zorviCorrector prints for a submission, to compare the page's texts with.
function nativeGrade(file) {
  const r = spawnSync(path.join(process.env.ZORVI_NATIVE_BUILD || path.join(h.ROOT, 'build', 'default'), 'corrector', 'zorviCorrector'),
    ['cases.toml', file], { cwd: DIR, encoding: 'utf8' });
  return r.stdout;
}

test('an exercise from a link: Check shows each case with its verdict, expected and actual, in zorviCorrector\'s words', async () => {
  const page = await h.openPage(browser, `#exercise=${Buffer.from(CASES).toString('base64url')}`);
  assert.equal(await page.isVisible('#exercise-pane'), true);
  assert.equal(await page.textContent('#exercise-name'), 'Sum of a table');
  assert.match(await page.textContent('#exercise-statement'), /5 cases to check: three values, empty table/);
  // The right solution: every case passes.
  await h.setSource(page, read('solution.asm'));
  await page.click('#check');
  assert.equal(await page.textContent('#check-score'), '6 of 6 points; 5 of 5 cases pass.');
  assert.deepEqual(await page.$$eval('#check-results > li', (lis) => lis.map((li) => li.dataset.verdict)), Array(5).fill('pass'));
  // A wrong one: the failing case says what was expected and what came.
  await h.setSource(page, read('wrong_empty_table.asm'));
  await page.keyboard.press('Alt+C');
  assert.equal(await page.textContent('#check-score'), '5 of 6 points; 4 of 5 cases pass.');
  const failed = page.locator('#check-results > li[data-verdict="fail"]');
  assert.equal(await failed.count(), 1);
  assert.match(await failed.locator('h4').textContent(), /failed: case 2 empty table \(0 of 1 point\)/);
  assert.deepEqual(await failed.locator('tbody tr').evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.textContent))),
    [['register R0', '0', '62'], ['writes to port 0', '[0]', '[62]']]);
  const native = nativeGrade('wrong_empty_table.asm');
  for (const text of await page.$$eval('#check-results pre.grader-text', (pres) => pres.map((p) => p.textContent))) {
    for (const line of text.split('\n').filter((l) => l.trim() !== '' && !/reproduce:/.test(l))) {
      assert.ok(native.includes(line.trim()), `not in zorviCorrector's output: ${line}`);
    }
  }
  // A program that does not assemble scores nothing and says why.
  await h.setSource(page, '        jmp #nowhere\n        end\n');
  await page.click('#check');
  assert.equal(await page.textContent('#check-score'), 'The program does not assemble: 0 points.');
  assert.deepEqual(page.errors, []);
});

test('an exercise from a file; a bad one gets a message and the open one stays', async () => {
  const page = await h.openPage(browser);
  assert.equal(await page.isDisabled('#check'), true);
  await h.loadFile(page, 'cases.toml', Buffer.from(CASES));
  await page.waitForFunction(() => document.getElementById('exercise-name').textContent === 'Sum of a table');
  assert.equal(await page.isDisabled('#check'), false);
  await h.loadFile(page, 'broken.toml', Buffer.from('[exercise]\nname = "x"\n[[case]]\npionts = 2\n'));
  await page.waitForFunction(() => document.getElementById('load-error').textContent !== '');
  assert.match(await page.textContent('#load-error'), /^The exercise from the file broken\.toml does not open: .*pionts/);
  assert.equal(await page.textContent('#exercise-name'), 'Sum of a table');
  await h.setSource(page, read('solution.asm'));
  await page.click('#check');
  assert.equal(await page.textContent('#check-score'), '6 of 6 points; 5 of 5 cases pass.');
  assert.deepEqual(page.errors, []);
});

test('an exercise written into the page (as zorviCorrector package web does) opens at load', async () => {
  // The built page with the bundle element added, next to its files.
  const bundle = JSON.stringify({ name: 'Sum of a table', statement: '# Sum\n\nAdd up *the table*.\n\n<img src=x onerror="window.injected=1"> stays text', cases: CASES });
  const html = fs.readFileSync(h.PAGE, 'utf8').replace('</head>', `<script type="application/json" id="zorvi-exercise">${bundle.replace(/</g, '\\u003c')}</script>\n</head>`);
  const file = path.join(path.dirname(h.PAGE), 'embedded-test.html');
  fs.writeFileSync(file, html);
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    await page.goto(`file://${file}`);
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await page.textContent('#exercise-name'), 'Sum of a table');
    assert.equal(await page.textContent('#exercise-statement h3'), 'Sum');
    assert.equal(await page.innerHTML('#exercise-statement p'), 'Add up <em>the table</em>.');
    assert.equal(await page.locator('#exercise-statement img').count(), 0);
    assert.match(await page.textContent('#exercise-statement'), /<img src=x onerror="window.injected=1"> stays text/);
    assert.equal(await page.evaluate(() => window.injected), undefined);
    await h.setSource(page, read('solution.asm'));
    await page.click('#check');
    assert.equal(await page.textContent('#check-score'), '6 of 6 points; 5 of 5 cases pass.');
    await context.close();
  } finally {
    fs.rmSync(file);
  }
});
