// Theme and skin: choices of the page alone, kept in local storage (see
// theme-choice.js). Every colour in the style sheet hangs off the root's
// data-theme and data-skin.
import { setWindowTheme } from './bridge.js';
import { darkQuery, setRootAttributes, storeSkin, storeTheme, themeInForce } from './theme-choice.js';

export { SKINS, currentSkin, effectiveTheme, setDefaults, storedTheme } from './theme-choice.js';

// The root's resolved background, the style sheet's --bg under the current
// theme and skin, as #rrggbb; null before the style sheet applies.
export function pageBackground() {
  const channels = getComputedStyle(document.documentElement).backgroundColor.match(/[\d.]+/g)?.map(Number);
  if (!channels || channels.length < 3 || (channels.length > 3 && channels[3] === 0)) return null;
  return `#${channels.slice(0, 3).map((c) => Math.round(c).toString(16).padStart(2, '0')).join('')}`;
}

// The window frame follows the system exactly when the page does; the host
// paints the window and both views in the page's background.
function tellHost() {
  setWindowTheme(themeInForce(), pageBackground()).catch(() => {});
}

export function applyAppearance() {
  setRootAttributes();
  tellHost();
}

export function setThemeChoice(choice) {
  storeTheme(choice);
  applyAppearance();
}

// Shown at once, even when it cannot be kept.
export function setSkin(key) {
  storeSkin(key);
  document.documentElement.dataset.skin = key;
  tellHost();
}

// Only the root attributes follow a system change; the screen is not rebuilt.
export function followSystemScheme() {
  try {
    darkQuery().addEventListener('change', applyAppearance);
  } catch {
    // No media queries: the stored or light theme stays.
  }
}
