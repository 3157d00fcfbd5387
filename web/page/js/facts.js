// What the page knows of the instructions, from the module's
// zw_language_facts() (the instruction table and its reference words): the
// editor colours the mnemonics from it, the reference pane lists its
// forms, and a pointer over a mnemonic shows them.
export function instructionFacts(M) {
  const facts = JSON.parse(M.ccall('zw_language_facts', 'string', [], []));
  const rows = [];
  const byMnemonic = new Map();
  for (const m of facts.mnemonics) {
    const forms = m.forms.map((f) => ({
      code: f.code, template: f.form, size: f.size,
      doc: [f.effect, f.flags ? `flags: ${f.flags}` : ''].filter(Boolean).join('; '),
    }));
    byMnemonic.set(m.name.toUpperCase(), forms);
    rows.push(...forms);
  }
  rows.sort((a, b) => a.code - b.code);
  // The mnemonic's forms and what each does, a line each (at most 8).
  function describe(mnemonic) {
    const list = byMnemonic.get(mnemonic.toUpperCase());
    if (!list) return '';
    const lines = list.slice(0, 8).map((r) => `${r.template}  (code ${r.code}): ${r.doc}`);
    if (list.length > 8) lines.push(`… and ${list.length - 8} more forms in the instruction reference (Alt+5).`);
    return lines.join('\n');
  }
  return { rows, mnemonics: [...byMnemonic.keys()], directives: facts.directives || ['END'], describe };
}
