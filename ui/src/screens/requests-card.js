// The manage screen's card for the child's requests to add a site.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { asParent } from '../held-pin.js';
import { refreshSnapshot, showScreen } from '../screen-state.js';
import { requestCountShown, showRequestCount } from '../request-count.js';
import { hostText, textWithHost } from './parts.js';
import { codedNote } from './manage-parts.js';

// "today", "yesterday" or a date, in the page's language.
function whenText(seconds) {
  const language = document.documentElement.lang || 'en';
  const then = new Date(seconds * 1000);
  const dayOf = (date) => new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();
  const days = Math.round((dayOf(new Date()) - dayOf(then)) / 86400000);
  if (days === 0 || days === 1) return new Intl.RelativeTimeFormat(language, { numeric: 'auto' }).format(-days, 'day');
  return new Intl.DateTimeFormat(language, { dateStyle: 'medium' }).format(then);
}

// The child's requests, newest first, once the host has listed them; the
// card stays hidden while there are none. Add fills the add form as the
// blocked card's "Parent: add this site" does; a site added answers the
// request in the host.
export function requestsCard({ messages, keep }) {
  const card = el('section', { class: 'card requests', hidden: true, 'aria-labelledby': 'requests-title' });
  const status = messages.errorLine();
  const again = async () => {
    await refreshSnapshot();
    showScreen('manage', { keep: 'requests' });
  };
  const dismiss = (domain) => async () => {
    try {
      await asParent((pin) => api.dismissRequest(pin, domain));
    } catch (failure) {
      await messages.showFailure(status, failure);
      return;
    }
    again();
  };
  async function dismissAll() {
    try {
      await asParent((pin) => api.dismissAllRequests(pin));
    } catch (failure) {
      await messages.showFailure(status, failure);
      return;
    }
    again();
  }
  const row = (request) => {
    const shown = String(request.shown || request.domain);
    const when = whenText(Number(request.last) || 0);
    return el(
      'li',
      {},
      el(
        'span',
        { class: 'grow' },
        el('strong', {}, hostText(shown)),
        request.coded === true && codedNote(),
        el('br'),
        el('span', { class: 'muted' }, request.from ? [textWithHost('requestFrom', request.from, 'site'), ' \u00B7 '] : null, when),
      ),
      el(
        'button',
        { class: 'primary small', 'aria-label': tr('requestAddSite', { host: shown }), onclick: () => showScreen('manage', { address: shown }) },
        tr('requestAdd'),
      ),
      el('button', { class: 'secondary small', 'aria-label': tr('requestDismissSite', { host: shown }), onclick: dismiss(request.domain) }, tr('requestDismiss')),
    );
  };
  const countShown = el('input', { type: 'checkbox', id: 'request-count', checked: requestCountShown(), onchange: (event) => showRequestCount(event.target.checked) });
  asParent((pin) => api.listRequests(pin)).then(
    (list) => {
      if (!card.isConnected || !Array.isArray(list) || list.length === 0) return;
      const dismissAllButton = el('button', { class: 'secondary small', onclick: dismissAll }, tr('requestsDismissAll'));
      card.append(
        el('div', { class: 'requests-head' }, el('h2', { id: 'requests-title' }, tr('requestsTitle')), dismissAllButton),
        el('ul', { class: 'site-list request-list' }, list.map(row)),
        status,
        el('div', { class: 'check' }, countShown, el('label', { for: 'request-count' }, tr('requestsCountShown'))),
      );
      card.hidden = false;
      if (keep === 'requests') (card.querySelector('li button') ?? dismissAllButton).focus();
    },
    () => {}, // a parent who cannot see the list still has every other card
  );
  return card;
}

