// Folds the example sources into one script for the page's menu:
//   node bundle-examples.js OUT.js EXAMPLE.asm...
'use strict';
const fs = require('fs');
const path = require('path');

const [out, ...files] = process.argv.slice(2);
const examples = files
  .map((file) => ({ name: path.basename(file, '.asm'), source: fs.readFileSync(file, 'utf8') }))
  .sort((a, b) => a.name.localeCompare(b.name));
fs.writeFileSync(out, `// Generated from examples/*.asm by web/tools/bundle-examples.js.\nwindow.ZORVI_EXAMPLES = ${JSON.stringify(examples, null, 1)};\n`);
