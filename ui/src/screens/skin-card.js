// The manage screen's card for the colour set.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { SKINS, currentSkin, setSkin } from '../appearance.js';
import { showScreen } from '../screen-state.js';

export function skinCard() {
  const current = currentSkin();
  const pick = (key) => () => {
    setSkin(key);
    showScreen('manage', { keep: 'skin' });
  };
  const swatches = SKINS.map((skin) =>
    el(
      'button',
      { class: 'swatch', 'aria-pressed': skin.key === current ? 'true' : 'false', onclick: pick(skin.key) },
      el('span', {
        class: 'swatch-dot',
        'aria-hidden': 'true',
        style: `background:linear-gradient(135deg, ${skin.main} 50%, ${skin.accent} 50%)`,
      }),
      tr(`skin_${skin.key}`),
    ),
  );
  const card = el(
    'section',
    { class: 'card' },
    el('h2', {}, tr('skinTitle')),
    el('div', { class: 'swatches', role: 'group', 'aria-label': tr('skinTitle') }, swatches),
  );
  return { card, control: swatches[SKINS.findIndex((skin) => skin.key === current)] ?? swatches[0] };
}

