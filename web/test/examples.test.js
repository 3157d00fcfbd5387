// Every example, run to its end in the page and by the native programs:
// the trace pane byte for byte what zorvi prints, the registers, flags and
// ports what its last display shows, the disassembly what tralvo writes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const h = require('./helpers');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

async function traceText(page) {
  return Buffer.from(await h.traceText(page), 'latin1');
}

async function checkRun(page, name, bin) {
  const native = h.nativeRun(bin);
  await h.runToEnd(page);
  assert.equal(await h.machineState(page), 'stop', `${name}: ends at STOP`);
  const trace = await traceText(page);
  assert.ok(trace.equals(native), `${name}: trace differs from zorvi's output\n--- page (${trace.length} bytes) ---\n${trace.toString().slice(-400)}\n--- zorvi (${native.length} bytes) ---\n${native.toString().slice(-400)}`);
  const expected = h.finalStateOfTrace(native);
  const shown = await h.readMachine(page);
  for (const k of ['R0', 'R1', 'R2', 'R3', 'PC', 'SP', 'S', 'Z', 'C']) assert.equal(shown[k], expected[k], `${name}: ${k}`);
  assert.deepEqual(shown.ports.slice(0, 3), expected.ports, `${name}: ports 0 to 2`);
}

test('the native image of every example runs in the page as in zorvi, and disassembles as in tralvo', async () => {
  const page = await h.openPage(browser);
  for (const name of h.exampleNames()) {
    const { bin } = h.nativeAssemble(path.join(h.EXAMPLES, `${name}.asm`));
    await h.loadFile(page, `${name}.bin`, bin);
    await page.waitForFunction(() => document.getElementById('steps').dataset.value === '0' &&
      document.getElementById('machine-state').dataset.value === 'idle');
    const listing = await page.$eval('#disassembly', (el) => el.textContent);
    assert.equal(listing, h.nativeDisassemble(bin).toString('latin1'), `${name}: disassembly`);
    await checkRun(page, name, bin);
  }
  assert.deepEqual(page.errors, []);
});

test('every example from the menu assembles in the page to the image zorviEnsamblador writes, and runs as in zorvi', async () => {
  const page = await h.openPage(browser);
  for (const name of h.exampleNames()) {
    const native = h.nativeAssemble(path.join(h.EXAMPLES, `${name}.asm`));
    await page.selectOption('#examples', name);
    await h.waitState(page, 'idle');
    const saved = await h.downloadOf(page, () => page.click('#save-bin'));
    assert.equal(saved.name, `${name}.bin`);
    assert.ok(saved.bytes.equals(native.bin), `${name}: image`);
    assert.equal(await page.$eval('#assembler-output', (el) => el.textContent),
      native.stdout.toString('latin1').replace(/^[^]*?(?=--- Preprocesador ---)/, '').replace(/Salvando codigo[^]*$/, ''),
      `${name}: assembler output`);
    await checkRun(page, name, native.bin);
  }
  assert.deepEqual(page.errors, []);
});

test('a code that is no instruction ends the run as in zorvi', async () => {
  // MOV 5,R0, then code 80, which is no instruction.
  const bin = Buffer.from([208, 5, 80, 170]);
  const native = h.nativeRun(bin, 1);
  const page = await h.openPage(browser);
  await h.loadFile(page, 'bad.bin', bin);
  await h.waitState(page, 'idle');
  await page.click('#run');
  await h.waitState(page, 'unimplemented');
  assert.ok((await traceText(page)).equals(native));
  assert.equal(await h.number(page, 'reg-R0'), 5);
  assert.equal(await h.number(page, 'reg-PC'), 3);
  assert.equal(await page.isDisabled('#step'), true);
  await page.click('#step-back');
  assert.equal(await h.machineState(page), 'paused');
  assert.equal(await h.number(page, 'reg-PC'), 2);
});
