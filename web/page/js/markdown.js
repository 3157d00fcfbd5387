// A small Markdown reader for exercise statements and feedback: headings,
// paragraphs, lists, code blocks, `code`, *emphasis* and **strong**. It
// builds elements with text nodes only, so nothing in the text can become
// markup or script.
function inline(parent, text) {
  const pattern = /(`[^`]+`|\*\*[^*]+\*\*|\*[^*]+\*)/g;
  let last = 0;
  for (const m of text.matchAll(pattern)) {
    if (m.index > last) parent.appendChild(document.createTextNode(text.slice(last, m.index)));
    const t = m[0];
    const el = document.createElement(t[0] === '`' ? 'code' : t[1] === '*' ? 'strong' : 'em');
    el.textContent = t[0] === '`' ? t.slice(1, -1) : t[1] === '*' ? t.slice(2, -2) : t.slice(1, -1);
    parent.appendChild(el);
    last = m.index + t.length;
  }
  if (last < text.length) parent.appendChild(document.createTextNode(text.slice(last)));
}

export function renderMarkdown(text) {
  const root = document.createDocumentFragment();
  const lines = text.replace(/\r/g, '').split('\n');
  let para = null;
  let list = null;
  const close = () => { para = null; list = null; };
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (/^```/.test(line)) {
      close();
      const pre = document.createElement('pre');
      const body = [];
      for (i++; i < lines.length && !/^```/.test(lines[i]); i++) body.push(lines[i]);
      pre.textContent = body.join('\n');
      root.appendChild(pre);
      continue;
    }
    const heading = /^(#{1,6})\s+(.*)$/.exec(line);
    if (heading) {
      close();
      const h = document.createElement(`h${Math.min(6, heading[1].length + 2)}`);
      inline(h, heading[2]);
      root.appendChild(h);
      continue;
    }
    const item = /^\s*(?:[-*]|\d+\.)\s+(.*)$/.exec(line);
    if (item) {
      const ordered = /^\s*\d+\./.test(line);
      if (!list || list.tagName !== (ordered ? 'OL' : 'UL')) {
        para = null;
        list = document.createElement(ordered ? 'ol' : 'ul');
        root.appendChild(list);
      }
      const li = document.createElement('li');
      inline(li, item[1]);
      list.appendChild(li);
      continue;
    }
    if (line.trim() === '') { close(); continue; }
    if (list && /^\s+/.test(line)) {
      inline(list.lastElementChild, ` ${line.trim()}`);
      continue;
    }
    if (!para) {
      list = null;
      para = document.createElement('p');
      root.appendChild(para);
    } else {
      para.appendChild(document.createTextNode(' '));
    }
    inline(para, line.trim());
  }
  return root;
}
