// The source language for the editor: its colours and what the editor
// knows of the instructions (hover words, completion), all from the
// instruction table as the module reports it.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags as t } from '@lezer/highlight';

const REGISTERS = /^(R[0-3]|PC|SP|RI|RE)$/i;

// A stream tokenizer for one line at a time, by the language's rules: a
// comment from the first "/" on; a definition ($NAME value, #NAME) in the
// first column; on an indented line the mnemonic first, then registers,
// numbers, $variables and #labels.
export function zorviLanguage(mnemonics) {
  const known = new Set(mnemonics.map((m) => m.toUpperCase()));
  return StreamLanguage.define({
    name: 'zorvi',
    startState: () => ({ kind: 'none', first: true }),
    token(stream, state) {
      if (stream.sol()) {
        const c = stream.peek();
        state.kind = c === '$' ? 'variable' : c === '#' ? 'label' : c === ' ' || c === '\t' ? 'instruction' : 'none';
        state.first = true;
        if (state.kind === 'variable' || state.kind === 'label') {
          stream.match(/^[^\s/]+/);
          return state.kind === 'label' ? 'labelName' : 'variableName';
        }
      }
      if (stream.peek() === '/') { stream.skipToEnd(); return 'comment'; }
      if (stream.eatSpace()) return null;
      if (state.kind === 'none') { stream.match(/^[^/]+/); return null; }
      if (stream.match(/^\$[^\s,()/]+/)) return 'variableName';
      if (stream.match(/^#[^\s,()/]+/)) return 'labelName';
      if (stream.match(/^\d+/)) return 'number';
      const word = stream.match(/^[A-Za-z][A-Za-z0-9]*/);
      if (word) {
        if (state.kind === 'instruction' && state.first) {
          state.first = false;
          return known.has(word[0].toUpperCase()) ? 'keyword' : 'invalid';
        }
        return REGISTERS.test(word[0]) ? 'atom' : null;
      }
      stream.next();
      return null;
    },
    languageData: { commentTokens: { line: '/' } },
    tokenTable: { labelName: t.labelName, variableName: t.variableName },
  });
}

// Colours by class, so that both themes set them in the style sheet.
export const zorviHighlight = syntaxHighlighting(HighlightStyle.define([
  { tag: t.comment, class: 'tok-comment' },
  { tag: t.keyword, class: 'tok-mnemonic' },
  { tag: t.atom, class: 'tok-register' },
  { tag: t.number, class: 'tok-number' },
  { tag: t.variableName, class: 'tok-variable' },
  { tag: t.labelName, class: 'tok-label' },
  { tag: t.invalid, class: 'tok-invalid' },
]));
