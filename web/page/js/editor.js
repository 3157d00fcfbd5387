// The source editor: CodeMirror with the page's gutter of line numbers
// (id line-N, classes breakpoint, current, error, warning), breakpoints
// that belong to a position in the text and so move with their line, the
// machine's current line, diagnostics at line and column, search and
// replace, undo history and Tab that types a tab (Esc, then Tab, moves on).
import {
  EditorView, keymap, gutter, GutterMarker, Decoration, drawSelection, highlightSpecialChars, hoverTooltip,
} from '@codemirror/view';
import { EditorState, StateField, StateEffect, ChangeSet, Prec } from '@codemirror/state';
import { history, defaultKeymap, historyKeymap, insertTab } from '@codemirror/commands';
import { search, searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import { setDiagnostics, forEachDiagnostic } from '@codemirror/lint';
import { autocompletion, completionKeymap } from '@codemirror/autocomplete';
import { zorviLanguage, zorviHighlight } from './language.js';

// Breakpoints: the positions of the starts of their lines, mapped through
// every change, so that a line inserted above moves them down with the
// instruction they belong to.
const setBreakpoints = StateEffect.define();   // value: array of line numbers (replaces all)
const breakpointField = StateField.define({
  create: () => [],
  update(positions, tr) {
    for (const e of tr.effects) {
      if (e.is(setBreakpoints)) {
        return [...new Set(e.value.filter((n) => n >= 1 && n <= tr.state.doc.lines)
          .map((n) => tr.state.doc.line(n).from))].sort((a, b) => a - b);
      }
    }
    if (!tr.docChanged || positions.length === 0) return positions;
    const doc = tr.state.doc;
    const moved = positions.map((p) => doc.lineAt(tr.changes.mapPos(p, 1)).from);
    return [...new Set(moved)].sort((a, b) => a - b);
  },
});

// The line the machine is at (0: none) and the diagnostics' line marks.
const setCurrent = StateEffect.define();
const currentField = StateField.define({
  create: () => 0,
  update(line, tr) {
    for (const e of tr.effects) if (e.is(setCurrent)) return e.value;
    return line;
  },
});
const setMarks = StateEffect.define();         // value: Map line -> { severity, message }
const marksField = StateField.define({
  create: () => new Map(),
  update(marks, tr) {
    for (const e of tr.effects) if (e.is(setMarks)) return e.value;
    return marks;
  },
});

// The changes since the last Assemble, to find the assembled line of a
// position in the text as it is now.
const markAssembled = StateEffect.define();
const sinceAssembleField = StateField.define({
  create: (state) => ({ doc: state.doc, changes: ChangeSet.empty(state.doc.length) }),
  update(value, tr) {
    for (const e of tr.effects) if (e.is(markAssembled)) return { doc: tr.state.doc, changes: ChangeSet.empty(tr.state.doc.length) };
    return tr.docChanged ? { doc: value.doc, changes: value.changes.compose(tr.changes) } : value;
  },
});

class LineNumber extends GutterMarker {
  constructor(n, cls, title, spacer) {
    super();
    this.n = n;
    this.cls = cls;
    this.title = title;
    this.spacer = spacer;
  }

  eq(other) { return other.n === this.n && other.cls === this.cls && other.title === this.title; }

  toDOM() {
    const el = document.createElement('div');
    el.className = `ln${this.cls}`;
    el.textContent = String(this.n);
    if (!this.spacer) {
      el.id = `line-${this.n}`;
      el.dataset.line = String(this.n);
      if (this.title) el.title = this.title;
    }
    return el;
  }
}

const currentLineMark = Decoration.line({ class: 'cm-machine-line' });
const currentLineDecorations = EditorView.decorations.compute(['doc', currentField], (state) => {
  const n = state.field(currentField);
  if (n < 1 || n > state.doc.lines) return Decoration.none;
  return Decoration.set([currentLineMark.range(state.doc.line(n).from)]);
});

function lineGutter(onToggle) {
  return gutter({
    class: 'cm-zorvi-lines',
    renderEmptyElements: false,
    lineMarker(view, block) {
      const state = view.state;
      const line = state.doc.lineAt(block.from);
      const n = line.number;
      const mark = state.field(marksField).get(n);
      const bp = state.field(breakpointField).includes(line.from);
      const cls = (bp ? ' breakpoint' : '') + (n === state.field(currentField) ? ' current' : '') + (mark ? ` ${mark.severity}` : '');
      return new LineNumber(n, cls, mark ? `${mark.severity}: ${mark.message}` : '', false);
    },
    lineMarkerChange: (u) => u.docChanged
      || u.startState.field(breakpointField) !== u.state.field(breakpointField)
      || u.startState.field(currentField) !== u.state.field(currentField)
      || u.startState.field(marksField) !== u.state.field(marksField),
    initialSpacer: (view) => new LineNumber(Math.max(99, view.state.doc.lines), '', '', true),
    updateSpacer: (spacer, u) => new LineNumber(Math.max(99, u.state.doc.lines), '', '', true),
    domEventHandlers: {
      mousedown(view, block) {
        onToggle(view.state.doc.lineAt(block.from).number);
        return true;
      },
    },
  });
}

// options: { parent, doc, mnemonics, hoverAt(state, pos) -> text or '',
//            complete(context) -> completion result or null, onChange(update),
//            onToggleBreakpoint(line), label }
export function createEditor(options) {
  // Hover words and completion come from the caller (the language service,
  // with the instruction table as the fallback).
  const hover = hoverTooltip((view, pos) => {
    const word = view.state.wordAt(pos);
    const text = word && options.hoverAt(view.state, pos);
    if (!text) return null;
    return {
      pos: word.from,
      end: word.to,
      above: true,
      create() {
        const dom = document.createElement('div');
        dom.className = 'cm-mnemonic-doc';
        dom.textContent = text;
        return { dom };
      },
    };
  });
  const completion = autocompletion({ override: [(ctx) => options.complete(ctx)] });
  const extensions = [
    breakpointField, currentField, marksField, sinceAssembleField,
    lineGutter((n) => options.onToggleBreakpoint(n)),
    highlightSpecialChars(),
    history(),
    drawSelection(),
    EditorState.tabSize.of(8),
    EditorState.allowMultipleSelections.of(false),
    zorviLanguage(options.mnemonics),
    zorviHighlight,
    highlightSelectionMatches(),
    search({ top: true }),
    currentLineDecorations,
    hover,
    completion,
    Prec.high(keymap.of([{ key: 'Tab', run: insertTab }])),
    keymap.of([...completionKeymap, ...searchKeymap, ...historyKeymap, ...defaultKeymap]),
    EditorView.contentAttributes.of({ id: 'editor', 'aria-label': options.label, 'aria-keyshortcuts': 'Alt+1', spellcheck: 'false', autocapitalize: 'off' }),
    EditorView.updateListener.of((u) => options.onChange(u)),
  ];
  const view = new EditorView({ parent: options.parent, state: EditorState.create({ doc: options.doc || '', extensions }) });

  const api = {
    view,
    getText: () => view.state.doc.toString(),
    lineCount: () => view.state.doc.lines,
    // A new program: no breakpoints, marks or current line, a fresh history.
    setText(text) {
      view.setState(EditorState.create({ doc: text, extensions }));
    },
    cursorLine: () => view.state.doc.lineAt(view.state.selection.main.head).number,
    moveCursorToLine(n) {
      const line = view.state.doc.line(Math.max(1, Math.min(n, view.state.doc.lines)));
      view.dispatch({ selection: { anchor: line.from }, effects: EditorView.scrollIntoView(line.from, { y: 'center' }) });
      view.focus();
    },
    breakpointLines: () => view.state.field(breakpointField).map((p) => view.state.doc.lineAt(p).number),
    setBreakpointLines(lines) { view.dispatch({ effects: setBreakpoints.of(lines) }); },
    // The line of the text as it was assembled that line n (now) came from;
    // 0 when it was typed since.
    assembledLine(n) {
      const { doc, changes } = view.state.field(sinceAssembleField);
      if (changes.empty) return n;
      const at = view.state.doc.line(n).from;
      const back = changes.invert(doc).mapPos(at, 1);
      return doc.lineAt(back).number;
    },
    editedSinceAssemble: () => !view.state.field(sinceAssembleField).changes.empty,
    markAssembled() { view.dispatch({ effects: markAssembled.of(null) }); },
    currentLine: () => view.state.field(currentField),
    setCurrentLine(n, scroll) {
      if (n === view.state.field(currentField)) {
        if (!scroll || n < 1) return;
      }
      const effects = [setCurrent.of(n)];
      if (scroll && n >= 1 && n <= view.state.doc.lines) effects.push(EditorView.scrollIntoView(view.state.doc.line(n).from, { y: 'nearest', yMargin: 40 }));
      view.dispatch({ effects });
    },
    // The gutter's marks: [{ line, severity, message }], errors over warnings.
    setMarks(diagnostics) {
      const marks = new Map();
      for (const d of diagnostics) {
        if (d.line < 1 || d.line > view.state.doc.lines) continue;
        const old = marks.get(d.line);
        if (!old || (old.severity === 'warning' && d.severity === 'error')) marks.set(d.line, { severity: d.severity, message: d.message });
      }
      view.dispatch({ effects: setMarks.of(marks) });
    },
    // Lint marks at their ranges: [{ from, to, severity, message, actions }].
    setLint(list) {
      const length = view.state.doc.length;
      view.dispatch(setDiagnostics(view.state, list.filter((d) => d.from <= length && d.to <= length)));
    },
    // The lint marks shown now: [{ line, column, severity, message }].
    lintList() {
      const out = [];
      forEachDiagnostic(view.state, (d, from) => {
        const line = view.state.doc.lineAt(from);
        out.push({ line: line.number, column: from - line.from + 1, severity: d.severity, message: d.message });
      });
      return out;
    },
    focus: () => view.focus(),
    insertAtCursor(text) { view.dispatch(view.state.replaceSelection(text)); },
  };

  return api;
}
