// What the page keeps in the browser's storage: the source as typed, the
// theme and the font size. Storage can be missing or full (private
// windows, quotas); the page then works as before without keeping them.
const KEYS = { source: 'zorvi.source', name: 'zorvi.name', theme: 'zorvi.theme', font: 'zorvi.fontSize' };
export const FONT_SIZES = [11, 12, 13, 14, 16, 18, 20, 24];
export const DEFAULT_FONT = 13;

function get(key) {
  try { return window.localStorage.getItem(key); } catch (e) { return null; }
}

function set(key, value) {
  try { window.localStorage.setItem(key, value); return true; } catch (e) { return false; }
}

export function loadSource() {
  const text = get(KEYS.source);
  return text === null ? null : { text, name: get(KEYS.name) || 'program' };
}

export function saveSource(text, name) {
  return set(KEYS.source, text) && set(KEYS.name, name);
}

// The theme chosen with the toggle, or null to follow the system.
export function loadTheme() {
  const t = get(KEYS.theme);
  return t === 'dark' || t === 'light' ? t : null;
}

export function saveTheme(theme) { set(KEYS.theme, theme); }

export function systemTheme() {
  return window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light';
}

export function loadFontSize() {
  const n = Number(get(KEYS.font));
  return FONT_SIZES.includes(n) ? n : DEFAULT_FONT;
}

export function saveFontSize(n) { set(KEYS.font, String(n)); }
