// The language service of the module (zw_lsp: one Language Server Protocol
// message in, the server's messages out) as the editor uses it: lint marks
// with their quick fixes, hover words and completion, for the one document
// the editor holds. Positions are UTF-16 code units, as in the editor.
const URI = 'file:///program.asm';

export function createLanguageClient(M) {
  const call = M.cwrap('zw_lsp', 'string', ['string']);
  let nextId = 1;
  let version = 0;
  let opened = false;

  function send(message) {
    try {
      return JSON.parse(call(JSON.stringify({ jsonrpc: '2.0', ...message })));
    } catch (e) {
      return [];
    }
  }

  function request(method, params) {
    const id = nextId++;
    const reply = send({ id, method, params }).find((m) => m.id === id);
    return reply && !reply.error ? reply.result : null;
  }

  request('initialize', { capabilities: { general: { positionEncodings: ['utf-16'] } } });
  send({ method: 'initialized', params: {} });

  const doc = { uri: URI };
  return {
    // The text as it is now; answers the diagnostics the server publishes.
    update(text) {
      version++;
      const out = opened
        ? send({ method: 'textDocument/didChange', params: { textDocument: { uri: URI, version }, contentChanges: [{ text }] } })
        : send({ method: 'textDocument/didOpen', params: { textDocument: { uri: URI, languageId: 'zorvi', version, text } } });
      opened = true;
      const published = out.find((m) => m.method === 'textDocument/publishDiagnostics');
      return published ? published.params.diagnostics : [];
    },
    // Quick fixes for the whole text: [{ title, diagnostic message, edits }].
    quickFixes(lineCount) {
      const result = request('textDocument/codeAction', {
        textDocument: doc,
        range: { start: { line: 0, character: 0 }, end: { line: lineCount, character: 0 } },
        context: { diagnostics: [], only: ['quickfix'] },
      }) || [];
      return result.filter((a) => a.edit && a.edit.changes && a.edit.changes[URI]).map((a) => ({
        title: a.title,
        messages: (a.diagnostics || []).map((d) => d.message),
        edits: a.edit.changes[URI],
      }));
    },
    hover(line, character) {
      const result = request('textDocument/hover', { textDocument: doc, position: { line, character } });
      if (!result || !result.contents) return '';
      const c = result.contents;
      return typeof c === 'string' ? c : c.value || '';
    },
    completion(line, character) {
      const result = request('textDocument/completion', { textDocument: doc, position: { line, character } });
      if (!result) return [];
      return Array.isArray(result) ? result : result.items || [];
    },
  };
}

// Markdown of a hover as plain lines: no emphasis marks, tables as rows.
export function plainMarkdown(text) {
  return text.split('\n')
    .filter((l) => !/^\|[-:| ]+\|$/.test(l))
    .map((l) => l.replace(/\*\*/g, '').replace(/`/g, '').replace(/^\| | \|$/g, '').replace(/ \| /g, '  '))
    .join('\n').trim();
}
