// What the page knows of the instructions: the rows of the module's
// instruction table (code and source form), with the words of the
// reference table of docs/instruction-set.md (reference.js) beside them.
// The editor colours mnemonics from it, the reference pane lists it and a
// pointer over a mnemonic shows its rows.
export function instructionFacts(M) {
  const words = new Map((window.ZORVI_REFERENCE || []).map((r) => [r.code, r]));
  const rows = [];
  const count = M._zw_instruction_count();
  for (let i = 0; i < count; i++) {
    const code = M._zw_instruction_row(i);
    const template = new TextDecoder('latin1').decode(M.HEAPU8.subarray(M._zw_text(), M._zw_text() + M._zw_text_length()));
    const w = words.get(code);
    const doc = w ? [w.effect, w.flags !== '—' ? `flags: ${w.flags}` : ''].filter(Boolean).join('; ') : '';
    rows.push({ code, template, doc });
  }
  const byMnemonic = new Map();
  for (const row of rows) {
    const m = row.template.split(' ')[0];
    if (!byMnemonic.has(m)) byMnemonic.set(m, []);
    byMnemonic.get(m).push(row);
  }
  // The mnemonic's forms and what each does, a line each (at most 8).
  function describe(mnemonic) {
    const list = byMnemonic.get(mnemonic.toUpperCase());
    if (!list) return '';
    const lines = list.slice(0, 8).map((r) => `${r.template}  (code ${r.code}): ${r.doc}`);
    if (list.length > 8) lines.push(`… and ${list.length - 8} more forms in the instruction reference (Alt+5).`);
    return lines.join('\n');
  }
  return { rows, mnemonics: [...byMnemonic.keys()], describe };
}
