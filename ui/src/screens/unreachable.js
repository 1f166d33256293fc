// A saved site's page could not load, or did not answer in time (`slow`):
// the toolbar stays at the top and a calm card below it says so and offers
// another try.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { icon } from '../icons.js';
import { focusSoon, goHome, retryPage } from '../screen-state.js';
import { calmCard } from './parts.js';
import { toolbar } from './toolbar.js';

export function unreachableScreen({ url = '', host = '', shown = '', slow = false } = {}) {
  const retry = el('button', { class: 'primary', onclick: () => retryPage({ url, host }) }, tr('tryAgain'));
  // The keyboard starts on the main action.
  focusSoon(retry);
  return el(
    'div',
    { class: 'under-toolbar' },
    toolbar({ url, host, shown }),
    el(
      'main',
      { class: 'screen center' },
      calmCard(
        {
          iconName: slow ? 'waiting' : 'offline',
          title: tr(slow ? 'slowTitle' : 'unreachableTitle'),
          host: shown || host,
          text: tr(slow ? 'slowText' : 'unreachableText'),
        },
        el(
          'div',
          { class: 'row' },
          retry,
          el('button', { class: 'secondary', onclick: () => goHome() }, icon('home'), tr('home')),
        ),
      ),
    ),
  );
}
