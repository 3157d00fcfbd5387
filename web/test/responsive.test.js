// The page stays responsive with the trace on and long: frames while the
// machine runs at full speed, and the next frame soon after Pause, Step,
// Step back and a breakpoint hit however long the trace, measured in the
// page as requestAnimationFrame gaps; and keystrokes in a long source.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./helpers');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

// Frame times are the browser's, on a machine that other work may share:
// a measurement is taken up to three times, each on a fresh page, and the
// test fails only when every attempt misses its bound (a page that really
// freezes misses it every time).
async function withAttempts(t, body) {
  const misses = [];
  for (let attempt = 1; attempt <= 3; attempt++) {
    try {
      await body();
      if (misses.length) t.diagnostic(`passed on attempt ${attempt}; before: ${misses.join('; ')}`);
      return;
    } catch (e) {
      if (!(e instanceof assert.AssertionError)) throw e;
      misses.push(e.message);
    }
  }
  assert.fail(`every attempt missed: ${misses.join('; ')}`);
}

// A loop that writes memory and a port every round: a long trace quickly.
const LOOP = ['#loop', '        inc r0', '        mov r0,(100)', '        out 2', '        dec r1', '        jmp #loop', '        end'].join('\n');

// Starts recording frame times in the page; `gaps()` later gives the
// longest gap between two frames since the start, in ms.
async function recordFrames(page) {
  await page.evaluate(() => {
    window.frameTimes = [];
    const loop = (t) => { window.frameTimes.push(t); window.frameLoop = requestAnimationFrame(loop); };
    window.frameLoop = requestAnimationFrame(loop);
  });
}

async function longestGap(page) {
  return page.evaluate(() => {
    cancelAnimationFrame(window.frameLoop);
    const t = window.frameTimes;
    let worst = 0;
    for (let i = 1; i < t.length; i++) worst = Math.max(worst, t[i] - t[i - 1]);
    return { worst, frames: t.length };
  });
}

// The time from a click (its handler run in the page) to the next frame.
async function clickToFrame(page, id) {
  return page.evaluate((id) => new Promise((resolve) => {
    const t0 = performance.now();
    document.getElementById(id).click();
    requestAnimationFrame(() => resolve(performance.now() - t0));
  }), id);
}

test('trace on at full speed: a frame at least every 50 ms; Pause, Step, Step back and a breakpoint hit draw within 100 ms of a long trace', (t) => withAttempts(t, async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, LOOP);
  await h.waitState(page, 'idle');
  await page.click('#run');
  await h.waitState(page, 'running');
  await page.waitForTimeout(300);                  // past the first slices, whose calls size the batch
  await recordFrames(page);
  await page.waitForFunction(() => Number(document.getElementById('steps').dataset.value) > 60000, null, { timeout: 60000 });
  await page.waitForTimeout(1000);
  const running = await longestGap(page);
  assert.ok(running.frames > 20, `${running.frames} frames`);
  assert.ok(running.worst <= 50, `longest gap between frames while running: ${running.worst.toFixed(1)} ms`);
  const pause = await clickToFrame(page, 'pause');
  assert.equal(await h.machineState(page), 'paused');
  const info = await page.textContent('#trace-info');
  const total = Number(/Trace: ([\d,]+) bytes/.exec(info)[1].replace(/,/g, ''));
  assert.ok(total > 8 * 1024 * 1024, info);
  const step = await clickToFrame(page, 'step');
  const back = await clickToFrame(page, 'step-back');
  for (const [what, ms] of [['Pause', pause], ['Step', step], ['Step back', back]]) {
    assert.ok(ms <= 100, `${what}: ${ms.toFixed(1)} ms to the next frame`);
  }
  // The pane shows the trace's end: its last line drawn, and what it holds is the kept end.
  const shown = await page.$eval('#trace .trace-rows', (el) => el.textContent);
  const held = await page.evaluate(() => window.zorviPage.traceText());
  assert.ok(held.length >= 2 * 1024 * 1024 - 4096 && held.length <= 2 * 1024 * 1024, `${held.length} bytes held`);
  assert.ok(held.endsWith(shown.slice(-2000)), 'the drawn rows are the end of the trace');
  assert.ok(shown.length < 64 * 1024, `${shown.length} bytes drawn`);
  // A breakpoint hit while running with that trace.
  await page.click('#line-4');
  await recordFrames(page);
  await page.click('#run');
  await h.waitState(page, 'paused');
  await page.waitForTimeout(100);
  const hit = await longestGap(page);
  t.diagnostic(`longest frame gap running ${running.worst.toFixed(1)} ms (${running.frames} frames); to the next frame: Pause ${pause.toFixed(1)}, Step ${step.toFixed(1)}, Step back ${back.toFixed(1)} ms; breakpoint hit gap ${hit.worst.toFixed(1)} ms; trace ${total} bytes`);
  assert.ok(hit.worst <= 100, `breakpoint hit: longest gap ${hit.worst.toFixed(1)} ms`);
  assert.equal(await h.number(page, 'reg-PC'), 3);       // the OUT of line 4
  assert.deepEqual(page.errors, []);
  await page.context().close();
}));

test('a keystroke in a 10,000-line source is drawn within 50 ms', (t) => withAttempts(t, async () => {
  const page = await h.openPage(browser);
  const source = Array.from({ length: 10000 }, (_, i) => (i % 3 === 0 ? `/ line ${i + 1}` : '        inc r0')).join('\n');
  await h.setSource(page, source);
  await h.setCursor(page, 5000, 9);
  await page.waitForTimeout(2500);                 // the first check of the new text has run
  await page.keyboard.type('>>>>');                 // the editor's code warmed up by a few keys first
  await page.keyboard.press('Control+z');
  await page.evaluate(() => {
    window.keyTimes = [];
    document.addEventListener('keydown', () => {
      const t0 = performance.now();
      requestAnimationFrame(() => window.keyTimes.push(performance.now() - t0));
    }, true);
  });
  for (const key of 'abcdefghij') {
    await page.keyboard.press(key);
    await page.waitForTimeout(60);
  }
  await page.waitForFunction(() => window.keyTimes.length === 10);
  const times = await page.evaluate(() => window.keyTimes);
  assert.equal((await h.sourceText(page)).split('\n')[4999], '        abcdefghijinc r0');
  t.diagnostic(`keystroke to frame: ${times.map((x) => x.toFixed(1)).join(', ')} ms`);
  assert.ok(Math.max(...times) <= 50, `keystroke to frame: ${times.map((t) => t.toFixed(1)).join(', ')} ms`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
}));
