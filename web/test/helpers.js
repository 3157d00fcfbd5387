// Shared pieces of the page's tests: Debian's chromium driven by
// playwright-core, the page from build/web/, and the native programs of
// the default build to compare with.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '..', '..');
const PAGE = path.join(ROOT, 'build', 'web', 'index.html');
const PAGE_URL = 'file://' + PAGE;
const NATIVE = process.env.ZORVI_NATIVE_BUILD || path.join(ROOT, 'build', 'default');
const ARTIFACTS = path.join(ROOT, 'build', 'web-test');
const EXAMPLES = path.join(ROOT, 'examples');

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

async function launch() {
  const args = [];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), args });
}

// A fresh page at 1280 by 720 with the core loaded; `hash` is appended to
// the page's address.
async function openPage(browser, hash = '') {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(PAGE_URL + hash);
  await page.waitForSelector('body[data-ready="true"]');
  page.errors = errors;
  return page;
}

async function value(page, id) {
  return page.getAttribute(`#${id}`, 'data-value');
}

async function number(page, id) {
  return Number(await value(page, id));
}

async function machineState(page) {
  return value(page, 'machine-state');
}

// Registers, flags and ports 0 to 9 as the page shows them.
async function readMachine(page) {
  return page.evaluate(() => {
    const v = (id) => Number(document.getElementById(id).dataset.value);
    const out = {};
    for (const r of ['R0', 'R1', 'R2', 'R3', 'PC', 'SP']) out[r] = v(`reg-${r}`);
    for (const f of ['S', 'Z', 'C']) out[f] = v(`flag-${f}`);
    out.ports = [];
    for (let p = 0; p < 10; p++) out.ports.push(v(`port-${p}`));
    return out;
  });
}

// What the trace pane holds, once it has caught up (it is redrawn at the
// next frame; it draws only the lines in view, and the page reads out the
// whole of what it holds).
async function traceText(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return page.evaluate(() => window.zorviPage.traceText());
}

// Clicks a button `count` times in one go.
async function clickTimes(page, id, count) {
  await page.evaluate(([id, count]) => {
    const button = document.getElementById(id);
    for (let i = 0; i < count; i++) button.click();
  }, [id, count]);
}

// The editor's whole text replaced, as one edit (undo takes it back).
async function setSource(page, text) {
  await page.evaluate((text) => window.zorviPage.setSource(text), text);
}

async function sourceText(page) {
  return page.evaluate(() => window.zorviPage.source());
}

// The editor focused with its cursor at line `line`, column `column`.
async function setCursor(page, line, column = 1) {
  await page.evaluate(([line, column]) => window.zorviPage.setCursor(line, column), [line, column]);
}

async function assemble(page, text) {
  if (text !== undefined) await setSource(page, text);
  await page.click('#assemble');
}

async function setSpeed(page, rate) {
  await page.evaluate((rate) => {
    const s = document.getElementById('speed');
    const options = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 10000, 100000, 1000000, 'full'];
    s.value = String(options.indexOf(rate));
    s.dispatchEvent(new Event('input'));
  }, rate);
}

async function waitState(page, states, timeout = 20000) {
  const list = Array.isArray(states) ? states : [states];
  await page.waitForFunction((list) => list.includes(document.getElementById('machine-state').dataset.value), list, { timeout });
}

async function runToEnd(page) {
  await page.click('#run');
  await waitState(page, ['stop', 'unimplemented']);
}

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// The native assembler on `source` (a path) in a fresh working directory:
// { bin, stdout, status }.
function nativeAssemble(source) {
  const dir = tempDir('zorvi-web-asm-');
  const out = path.join(dir, 'out.bin');
  const r = spawnSync(path.join(NATIVE, 'assembler', 'zorviEnsamblador'), [source, '-o', out], { cwd: dir });
  const bin = fs.existsSync(out) ? fs.readFileSync(out) : null;
  fs.rmSync(dir, { recursive: true, force: true });
  return { bin, stdout: r.stdout, status: r.status };
}

// The native simulator on an image (bytes): its whole output. `status` is
// the exit status the run must end with.
function nativeRun(bin, status = 0) {
  const dir = tempDir('zorvi-web-run-');
  const file = path.join(dir, 'image.bin');
  fs.writeFileSync(file, bin);
  const r = spawnSync(path.join(NATIVE, 'simulator', 'zorvi'), [file], { cwd: dir, timeout: 60000, maxBuffer: 1 << 28 });
  fs.rmSync(dir, { recursive: true, force: true });
  if (r.status !== status) throw new Error(`zorvi ended with ${r.status} ${r.signal || ''}`);
  return r.stdout;
}

// The listing file that the native disassembler writes for an image.
function nativeDisassemble(bin) {
  const dir = tempDir('zorvi-web-dis-');
  const file = path.join(dir, 'image.bin');
  const out = path.join(dir, 'image.asm');
  fs.writeFileSync(file, bin);
  spawnSync(path.join(NATIVE, 'disassembler', 'tralvo'), [file, '-o', out], { cwd: dir });
  const listing = fs.readFileSync(out);
  fs.rmSync(dir, { recursive: true, force: true });
  return listing;
}

// The machine at the end of a native trace: the last register line and the
// last lines of ports 0 to 2.
function finalStateOfTrace(trace) {
  const text = trace.toString('latin1');
  const regs = [...text.matchAll(/^(\d{3})  (\d{3})  (\d{3})  (\d{3})  (\d{3})  (\d{3})   S=(\d)  Z=(\d)  C=(\d)  RSI=\d+$/gm)].pop();
  const state = {};
  ['R0', 'R1', 'R2', 'R3', 'PC', 'SP', 'S', 'Z', 'C'].forEach((k, i) => { state[k] = Number(regs[i + 1]); });
  state.ports = [0, 1, 2].map((p) => {
    const m = [...text.matchAll(new RegExp(`^PORT0${p}  (\\d{3})  [01]{8}$`, 'gm'))].pop();
    return m ? Number(m[1]) : 0;
  });
  return state;
}

function exampleNames() {
  return fs.readdirSync(EXAMPLES).filter((f) => f.endsWith('.asm')).map((f) => f.slice(0, -4)).sort();
}

// The bytes of a download that `click` starts.
async function downloadOf(page, click) {
  const [download] = await Promise.all([page.waitForEvent('download'), click()]);
  const file = await download.path();
  return { name: download.suggestedFilename(), bytes: fs.readFileSync(file) };
}

// A file for the page's file input.
async function loadFile(page, name, bytes) {
  await page.setInputFiles('#load-file', { name, mimeType: 'application/octet-stream', buffer: Buffer.from(bytes) });
}

module.exports = {
  ROOT, PAGE, ARTIFACTS, EXAMPLES, launch, openPage, value, number, machineState, readMachine, traceText, clickTimes, setSource, sourceText, setCursor, assemble,
  setSpeed, waitState, runToEnd, nativeAssemble, nativeRun, nativeDisassemble, finalStateOfTrace, exampleNames,
  downloadOf, loadFile, tempDir,
};
