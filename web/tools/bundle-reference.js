// Folds the generated instruction table of docs/instruction-set.md into one
// script for the page's instruction reference and hover words:
//   node bundle-reference.js OUT.js instruction-set.md
'use strict';
const fs = require('fs');

const [out, doc] = process.argv.slice(2);
const text = fs.readFileSync(doc, 'utf8');
const begin = text.indexOf('<!-- BEGIN generated instruction table');
const end = text.indexOf('<!-- END generated instruction table', begin);
if (begin < 0 || end < 0) throw new Error(`${doc}: no generated instruction table`);
const unquote = (cell) => cell.trim().replace(/^`(.*)`$/, '$1').replace(/\\\|/g, '|');
const rows = [];
for (const line of text.slice(begin, end).split('\n')) {
  if (!/^\| \d+ \|/.test(line)) continue;
  const cells = line.replace(/\\\|/g, '\u0000').split('|').slice(1, -1).map((c) => unquote(c.replace(/\u0000/g, '|')));
  const [code, bytes, form, trace, operand, effect, flags] = cells;
  rows.push({ code: Number(code), bytes: Number(bytes), form, trace, operand, effect, flags });
}
if (rows.length === 0) throw new Error(`${doc}: the instruction table has no rows`);
fs.writeFileSync(out, `// Generated from docs/instruction-set.md by web/tools/bundle-reference.js.\nwindow.ZORVI_REFERENCE = ${JSON.stringify(rows)};\n`);
