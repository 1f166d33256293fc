// The stored theme and skin, and the root attributes they select. Imports
// nothing: the script that runs before the first paint is built from it too.
const THEME_KEY = 'brindle-theme';
const SKIN_KEY = 'brindle-skin';
const DARK_QUERY = '(prefers-color-scheme: dark)';

export const SKINS = [
  { key: 'sandpiper', main: '#40518A', accent: '#4F9A5A' },
  { key: 'ocean', main: '#1F6F8B', accent: '#2F9E95' },
  { key: 'sunrise', main: '#A4553F', accent: '#C98A36' },
];

// Storage that cannot be read counts as empty; a write that fails is skipped.
function read(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key, value) {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // The page goes on without keeping the choice.
  }
}

// The administrator's defaults from the system policy; the parent's own
// choices come first.
const defaults = { theme: null, skin: null };

export function setDefaults({ theme = null, skin = null } = {}) {
  defaults.theme = theme === 'light' || theme === 'dark' ? theme : null;
  defaults.skin = SKINS.some((s) => s.key === skin) ? skin : null;
}

// The theme the window follows: chosen, else the policy's, else the system.
export function themeInForce() {
  return storedTheme() ?? defaults.theme;
}

export function storedTheme() {
  const value = read(THEME_KEY);
  return value === 'light' || value === 'dark' ? value : null;
}

export function storeTheme(choice) {
  write(THEME_KEY, choice === 'light' || choice === 'dark' ? choice : null);
}

export function storeSkin(key) {
  write(SKIN_KEY, key);
}

export function darkQuery() {
  return matchMedia(DARK_QUERY);
}

function systemIsDark() {
  try {
    return darkQuery().matches;
  } catch {
    return false;
  }
}

export function effectiveTheme() {
  return themeInForce() ?? (systemIsDark() ? 'dark' : 'light');
}

export function currentSkin() {
  const value = read(SKIN_KEY);
  return SKINS.some((skin) => skin.key === value) ? value : (defaults.skin ?? 'sandpiper');
}

export function setRootAttributes() {
  const root = document.documentElement;
  root.dataset.theme = effectiveTheme();
  root.dataset.skin = currentSkin();
}
