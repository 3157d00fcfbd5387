// The trace pane: the end of the machine's trace, of which only the lines
// in view are in the page. The text stays in the module's memory; the pane
// keeps the offsets of the shown lines' starts and draws the rows that the
// scroll position shows, so a long trace costs a frame no more than a
// short one.
const ROW = 14;          // px per line; the style sheet sets the same line height
const OVERSCAN = 20;     // rows drawn above and below the view

export class TracePane {
  // el: the scrolling element (#trace); read(): { bytes (the heap), data,
  // length, base } of the module's trace now.
  constructor(el, read, decode) {
    this.el = el;
    this.read = read;
    this.decode = decode;
    this.spacer = document.createElement('div');
    this.spacer.className = 'trace-spacer';
    this.rows = document.createElement('div');
    this.rows.className = 'trace-rows';
    this.spacer.appendChild(this.rows);
    el.appendChild(this.spacer);
    this.starts = [];     // offsets in the module's buffer of the shown lines' starts
    this.from = 0;        // first shown byte
    this.length = 0;      // bytes of the buffer indexed
    this.base = -1;
    this.drawn = '';
    el.addEventListener('scroll', () => this.draw());
  }

  // Brings the index up to the trace now, showing at most `limit` bytes of
  // its end (cut at a line start). Returns { total, shown }.
  update(limit, follow) {
    const { bytes, data, length, base } = this.read();
    let from = Math.max(0, length - limit);
    if (from > 0) while (from < length && bytes[data + from - 1] !== 10) from++;
    if (base !== this.base || from < this.from || length < this.from) {
      this.rebuild(bytes, data, from, length);
    } else {
      // The same buffer: drop what fell off the shown start, cut what a
      // step back removed, add what the run appended.
      if (length < this.length) {
        let n = this.starts.length;
        while (n > 0 && this.starts[n - 1] >= length) n--;
        this.starts.length = n;
        this.length = length;
      }
      if (from > this.from) {
        let k = 0;
        while (k < this.starts.length && this.starts[k] < from) k++;
        this.starts.splice(0, k);
        this.from = from;
      }
      this.scan(bytes, data, Math.max(this.length, from), length);
    }
    this.base = base;
    const atEnd = this.el.scrollTop + this.el.clientHeight >= this.el.scrollHeight - ROW;
    const height = `${this.lineCount() * ROW}px`;
    if (this.spacer.style.height !== height) this.spacer.style.height = height;
    if (follow || atEnd) this.el.scrollTop = this.el.scrollHeight;
    this.drawn = '';
    this.draw();
    return { total: base + length, shown: length - this.from };
  }

  rebuild(bytes, data, from, length) {
    this.starts = [];
    this.from = from;
    this.length = from;
    this.scan(bytes, data, from, length);
  }

  // Indexes the bytes from `start` to `end`; a line starts at `from` and after each newline.
  scan(bytes, data, start, end) {
    if (start >= end) { this.length = Math.max(this.length, end); return; }
    if (start === this.from && this.starts.length === 0) this.starts.push(start);
    else if (start > this.from && bytes[data + start - 1] === 10 && this.starts[this.starts.length - 1] !== start) this.starts.push(start);
    for (let i = start; i < end - 1; i++) if (bytes[data + i] === 10) this.starts.push(i + 1);
    this.length = end;
  }

  lineCount() {
    const n = this.starts.length;
    if (n === 0) return 0;
    // A final line start at the very end (after the last newline) holds nothing.
    return this.starts[n - 1] >= this.length ? n - 1 : n;
  }

  draw() {
    const count = this.lineCount();
    const first = Math.max(0, Math.floor(this.el.scrollTop / ROW) - OVERSCAN);
    const last = Math.min(count, Math.ceil((this.el.scrollTop + this.el.clientHeight) / ROW) + OVERSCAN);
    const key = `${first}:${last}:${count}:${this.length}`;
    if (key === this.drawn) return;
    this.drawn = key;
    if (first >= last) { this.rows.textContent = ''; return; }
    const { bytes, data } = this.read();
    const end = last < count ? this.starts[last] : this.length;
    this.rows.style.transform = `translateY(${first * ROW}px)`;
    this.rows.textContent = this.decode(bytes.subarray(data + this.starts[first], data + end));
  }

  // The whole shown text (for scripts that read what the pane holds).
  text() {
    const { bytes, data } = this.read();
    return this.decode(bytes.subarray(data + this.from, data + this.length));
  }
}
