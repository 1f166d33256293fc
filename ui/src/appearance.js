// Theme and skin: choices of the page alone, kept in local storage. Every
// colour in the style sheet hangs off the root's data-theme and data-skin.
import { setWindowTheme } from './bridge.js';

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

export function storedTheme() {
  const value = read(THEME_KEY);
  return value === 'light' || value === 'dark' ? value : null;
}

function systemIsDark() {
  try {
    return matchMedia(DARK_QUERY).matches;
  } catch {
    return false;
  }
}

export function effectiveTheme() {
  return storedTheme() ?? (systemIsDark() ? 'dark' : 'light');
}

export function currentSkin() {
  const value = read(SKIN_KEY);
  return SKINS.some((skin) => skin.key === value) ? value : 'sandpiper';
}

export function applyAppearance() {
  const root = document.documentElement;
  root.dataset.theme = effectiveTheme();
  root.dataset.skin = currentSkin();
  // The window frame follows the system exactly when the page does.
  setWindowTheme(storedTheme()).catch(() => {});
}

export function setThemeChoice(choice) {
  write(THEME_KEY, choice === 'light' || choice === 'dark' ? choice : null);
  applyAppearance();
}

export function setSkin(key) {
  write(SKIN_KEY, key);
  document.documentElement.dataset.skin = key;
}

// Only the root attributes follow a system change; the screen is not rebuilt.
export function followSystemScheme() {
  try {
    matchMedia(DARK_QUERY).addEventListener('change', applyAppearance);
  } catch {
    // No media queries: the stored or light theme stays.
  }
}
