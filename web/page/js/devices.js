// What a port is shown as: its eight LEDs (bit 7 on the left), a
// seven-segment digit (bits 0 to 6 light segments a to g, bit 7 the
// decimal point) or a decimal number.
export const DEVICES = ['leds', 'digit', 'number'];
export const DEVICE_NAMES = { leds: 'LEDs', digit: '7-segment', number: 'number' };
const LINK_CODES = { leds: 'l', digit: 's', number: 'n' };

// Segments a to g as bars of a 40 by 64 box, and the point.
const SEGMENTS = [
  [8, 2, 24, 6],   // a: top
  [32, 8, 6, 22],  // b: top right
  [32, 34, 6, 22], // c: bottom right
  [8, 56, 24, 6],  // d: bottom
  [2, 34, 6, 22],  // e: bottom left
  [2, 8, 6, 22],   // f: top left
  [8, 29, 24, 6],  // g: middle
];
const SVG = 'http://www.w3.org/2000/svg';

export function makeDigit() {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 48 64');
  svg.setAttribute('class', 'digit');
  svg.setAttribute('aria-hidden', 'true');
  const parts = SEGMENTS.map(([x, y, w, h], i) => {
    const r = document.createElementNS(SVG, 'rect');
    Object.entries({ x, y, width: w, height: h, rx: 2 }).forEach(([k, v]) => r.setAttribute(k, String(v)));
    r.setAttribute('class', `seg seg-${'abcdefg'[i]}`);
    svg.appendChild(r);
    return r;
  });
  const dot = document.createElementNS(SVG, 'circle');
  Object.entries({ cx: 43, cy: 59, r: 3 }).forEach(([k, v]) => dot.setAttribute(k, String(v)));
  dot.setAttribute('class', 'seg seg-dp');
  svg.appendChild(dot);
  parts.push(dot);
  return { svg, parts };
}

export function showDigit(digit, value) {
  digit.parts.forEach((p, bit) => p.classList.toggle('on', ((value >> bit) & 1) === 1));
}

// The share link's form of the ten choices: one letter per port; ports
// left as LEDs from the end on are left out ("sln" = port 0 a digit, port 1
// LEDs, port 2 a number, the rest LEDs).
export function devicesToLink(choices) {
  let s = choices.map((c) => LINK_CODES[c] || 'l').join('');
  s = s.replace(/l+$/, '');
  return s;
}

export function devicesFromLink(text) {
  const back = Object.fromEntries(Object.entries(LINK_CODES).map(([k, v]) => [v, k]));
  const out = [];
  for (let p = 0; p < 10; p++) out.push(back[text[p]] || 'leds');
  return out;
}
