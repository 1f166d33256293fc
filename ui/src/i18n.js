// Texts: the language tables, the choice of language and the lookup `tr`.
import { TABLES } from './locales.js';

export const RTL_LANGUAGES = new Set(['ar', 'ur', 'he', 'fa']);

const has = (object, key) => object != null && Object.prototype.hasOwnProperty.call(object, key);

// The language's name in its own language, first letter upper-cased by its
// own rules; the code when the engine has no name for it.
export function displayName(code) {
  try {
    const name = new Intl.DisplayNames([code], { type: 'language' }).of(code);
    if (!name) return code;
    const [first, ...rest] = name;
    return first.toLocaleUpperCase(code) + rest.join('');
  } catch {
    return code;
  }
}

const codes = Object.keys(TABLES).filter((code) => code !== 'en').sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
export const LOCALES = ['en', ...codes].map((code) => ({ code, name: displayName(code), table: TABLES[code] }));

let current = TABLES.en;

// The stored code wins, then the engine's preferred languages, then its main
// one. Only a hyphen separates a region: "de-AT" is "de", "de_AT" is nothing.
export function pickLanguage(stored, preferred = [], main = null) {
  for (const candidate of [stored, ...(preferred ?? []), main]) {
    if (typeof candidate !== 'string' || candidate === '') continue;
    const code = candidate.toLowerCase().split('-')[0];
    if (has(TABLES, code)) return code;
  }
  return 'en';
}

export function chooseLanguage(stored) {
  const nav = globalThis.navigator;
  const code = pickLanguage(stored, nav?.languages ?? [], nav?.language ?? null);
  current = TABLES[code];
  const root = globalThis.document?.documentElement;
  if (root) {
    root.lang = code;
    root.dir = RTL_LANGUAGES.has(code) ? 'rtl' : 'ltr';
  }
  return code;
}

export function hasText(key) {
  return has(current, key) || has(TABLES.en, key);
}

// Current table, then English, then the key itself; {name} placeholders are
// filled from `values`, an absent or null value leaving them empty.
export function tr(key, values = {}) {
  const text = has(current, key) ? current[key] : has(TABLES.en, key) ? TABLES.en[key] : key;
  return String(text).replace(/\{([A-Za-z0-9_]+)\}/g, (_, name) =>
    has(values, name) && values[name] !== null && values[name] !== undefined ? String(values[name]) : '',
  );
}
