// The manage screen's card for the light or dark theme.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { setThemeChoice, storedTheme } from '../appearance.js';
import { choiceGroup } from './manage-parts.js';

export function themeCard() {
  // A theme is the root's attributes alone: the screen is not rebuilt, so
  // it keeps its scroll place and the focus stays on the button pressed.
  const pick = (value) => {
    setThemeChoice(value);
    for (const button of group.querySelectorAll('.choice')) {
      button.setAttribute('aria-pressed', button.dataset.value === value ? 'true' : 'false');
    }
  };
  const { group, control } = choiceGroup({
    id: 'theme',
    titleId: 'theme-title',
    current: storedTheme() ?? '',
    options: [
      ['', tr('themeAuto')],
      ['light', tr('themeLightOption')],
      ['dark', tr('themeDarkOption')],
    ],
    pick,
  });
  const card = el('section', { class: 'card' }, el('h2', { id: 'theme-title' }, tr('appearanceTitle')), group);
  return { card, control };
}

