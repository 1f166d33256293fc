// The child's screen: one tile per saved site.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { icon } from '../icons.js';
import { mark } from '../mark.js';
import { effectiveTheme, setThemeChoice } from '../appearance.js';
import { tileColourClass, tileLetter } from '../tile-colour.js';
import { askPin, openTile, render, showScreen, state } from '../app.js';
import { brandFooter, domainText, portrait } from './parts.js';

function themeButton() {
  const dark = effectiveTheme() === 'dark';
  const label = tr(dark ? 'themeLight' : 'themeDark');
  const toggle = () => {
    setThemeChoice(dark ? 'light' : 'dark');
    render();
  };
  return el('button', { class: 'quiet square', title: label, 'aria-label': label, onclick: toggle }, icon(dark ? 'sun' : 'moon'));
}

function parentButton() {
  const open = () => askPin((pin) => showScreen('manage', { pin }));
  return el('button', { class: 'quiet', onclick: open }, icon('lock'), tr('parentButton'));
}

function updateBanner(banner) {
  const install = () => {
    banner.status = 'installing';
    render();
    api.installUpdate().catch(() => {
      banner.status = 'failed';
      render();
    });
  };
  const text =
    banner.status === 'ready'
      ? tr('updateReady', { version: banner.version })
      : tr(banner.status === 'installing' ? 'updating' : 'updateFailed');
  return el(
    'section',
    { class: 'card update', role: 'status' },
    el('span', { class: 'dot', 'aria-hidden': 'true' }),
    el('span', { class: 'grow' }, text),
    banner.status === 'ready' && el('button', { class: 'primary small', onclick: install }, tr('updateNow')),
  );
}

export function tile(site) {
  return el(
    'button',
    { class: 'tile', onclick: () => openTile(site) },
    el('span', { class: `tile-letter ${tileColourClass(site.domain)}`, 'aria-hidden': 'true' }, tileLetter(site.name, site.domain)),
    el('span', { class: 'tile-name' }, site.name),
    el('span', { class: 'tile-domain' }, domainText(site.domain)),
  );
}

export function homeScreen() {
  const { sites } = state.snapshot;
  return el(
    'main',
    { class: 'screen home' },
    portrait(),
    el(
      'header',
      { class: 'top' },
      el('div', { class: 'logo-row' }, mark(36), el('h1', {}, tr('appName'))),
      el('div', { class: 'top-actions' }, themeButton(), parentButton()),
    ),
    state.updateBanner && updateBanner(state.updateBanner),
    sites.length > 0
      ? el('section', { class: 'tiles', 'aria-label': tr('homeTitle') }, sites.map(tile))
      : el('section', { class: 'card narrow empty' }, el('h2', {}, tr('homeEmptyTitle')), el('p', {}, tr('homeEmptyText'))),
    brandFooter(),
  );
}
