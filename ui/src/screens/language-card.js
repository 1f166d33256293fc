// The manage screen's card for the page's language.
import { el } from '../el.js';
import { RTL_LANGUAGES, allLocales, chooseLanguage, tr } from '../i18n.js';
import { api } from '../bridge.js';
import { asParent } from '../held-pin.js';
import { refreshSnapshot, showScreen, state } from '../screen-state.js';
import { choiceGroup } from './manage-parts.js';

export function languageCard() {
  const stored = state.snapshot.language;
  async function pick(value) {
    const language = value || null;
    try {
      await asParent((pin) => api.setLanguage(pin, language));
      if (!(await refreshSnapshot())) return;
    } catch {
      return; // the texts stay as they were
    }
    chooseLanguage(state.snapshot.language);
    showScreen('manage', { keep: 'language' });
  }
  // Each language's name is marked as written in that language, so that it
  // is read out and shaped as such.
  const { group, control } = choiceGroup({
    id: 'lang',
    titleId: 'lang-title',
    current: allLocales().some(({ code }) => code === stored) ? stored : '',
    options: [
      ['', tr('languageAuto')],
      ...allLocales().map(({ code, name }) => [code, name, { lang: code, dir: RTL_LANGUAGES.has(code) && 'rtl' }]),
    ],
    pick,
  });
  const card = el('section', { class: 'card' }, el('h2', { id: 'lang-title' }, tr('languageTitle')), group);
  return { card, control };
}

