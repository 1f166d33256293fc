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

// English first, then by code, each named in its own language. Made when
// first asked for (the manage screen's list): naming a language loads the
// engine's data for it, eleven times over, which the start does not need.
let locales = null;
export function allLocales() {
  if (locales) return locales;
  const codes = Object.keys(TABLES).filter((code) => code !== 'en').sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  locales = ['en', ...codes].map((code) => ({ code, name: displayName(code), table: TABLES[code] }));
  return locales;
}

let currentCode = 'en';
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
  currentCode = code;
  current = TABLES[code];
  const root = globalThis.document?.documentElement;
  if (root) {
    root.lang = code;
    root.dir = RTL_LANGUAGES.has(code) ? 'rtl' : 'ltr';
  }
  return code;
}

// The code of the current table.
export function currentLanguage() {
  return currentCode;
}

export function hasText(key) {
  return has(current, key) || has(TABLES.en, key);
}

const pluralRules = new Map();
function pluralCategory(code, count) {
  if (!pluralRules.has(code)) pluralRules.set(code, new Intl.PluralRules(code));
  return pluralRules.get(code).select(count);
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

// A text that depends on a number is an object of plural forms, keyed by the
// language's plural categories ("one", "few", "other"...). The count is the
// value of the first placeholder in the "other" form that was given as a
// finite number; with none, the "other" form is used.
function pluralForm(forms, code, values) {
  let count = null;
  for (const [, name] of String(forms.other ?? '').matchAll(PLACEHOLDER)) {
    const value = has(values, name) ? values[name] : undefined;
    if (typeof value === 'number' && Number.isFinite(value)) {
      count = value;
      break;
    }
  }
  const category = count === null ? 'other' : pluralCategory(code, count);
  if (typeof forms[category] === 'string') return forms[category];
  return typeof forms.other === 'string' ? forms.other : null;
}

function lookUp(table, code, key, values) {
  if (!has(table, key)) return null;
  const text = table[key];
  if (typeof text === 'string') return text;
  return text !== null && typeof text === 'object' ? pluralForm(text, code, values) : null;
}

// Current table, then English, then the key itself; a plural object picks
// its form by the rules of the language the text is in. {name} placeholders
// are filled from `values`, an absent or null value leaving them empty.
export function tr(key, values = {}) {
  values = values ?? {};
  const text = lookUp(current, currentCode, key, values) ?? lookUp(TABLES.en, 'en', key, values) ?? key;
  return String(text).replace(PLACEHOLDER, (_, name) =>
    has(values, name) && values[name] !== null && values[name] !== undefined ? String(values[name]) : '',
  );
}
