// The update banner on the child's home screen: the offer, how far the
// install has come (the share downloaded, then the install), or its failure.
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { api } from '../bridge.js';
import { render, setBanner, state } from '../screen-state.js';
import { ANNOUNCE_DELAY_MS } from './parts.js';

// Screen readers hear the share at each quarter only; the bar moves with
// every report (a few a second at most, from the host).
const SPOKEN_STEP = 25;

function percentText(percent) {
  const lang = document.documentElement.lang || 'en';
  return new Intl.NumberFormat(lang, { style: 'percent', maximumFractionDigits: 0 }).format(percent / 100);
}

// What the banner says, and a key that changes when that does.
function said(banner) {
  if (banner.status === 'ready') return { key: 'ready', text: tr('updateReady', { version: banner.version }) };
  if (banner.status === 'failed') return { key: 'failed', text: tr('updateFailed') };
  if (banner.phase === 'downloading') return { key: 'downloading', text: tr('updateDownloading') };
  return { key: 'installing', text: tr('updating') };
}

// A live region is heard when its text changes, not when it arrives with
// it: the first time a text shows, it follows a moment later. Redrawn with
// the same text (the theme button), it is not heard again.
function announce(line, banner, key, text) {
  if (banner.told === key) {
    line.textContent = text;
    return;
  }
  banner.told = key;
  line.textContent = '';
  setTimeout(() => {
    if (line.isConnected && banner.told === key) line.textContent = text;
  }, ANNOUNCE_DELAY_MS);
}

// Fills the banner's parts from the banner's state, in place, so that a
// report of progress redraws neither the tiles nor the focus.
function fill(section, banner) {
  const { key, text } = said(banner);
  announce(section.querySelector('.update-line'), banner, key, text);
  // A failure is no good news: the quiet ring, not the green dot.
  section.querySelector('.dot').classList.toggle('hollow', key === 'failed');
  const meter = section.querySelector('.update-meter');
  meter.hidden = key !== 'downloading';
  if (meter.hidden) return;
  const percent = banner.percent ?? 0;
  const bar = meter.querySelector('progress');
  bar.value = percent;
  bar.setAttribute('aria-valuetext', percentText(percent));
  meter.querySelector('.update-percent').textContent = percentText(percent);
  const step = Math.floor(percent / SPOKEN_STEP) * SPOKEN_STEP;
  const spoken = meter.querySelector('.update-spoken');
  if (banner.spoken !== step) {
    banner.spoken = step;
    // Not with the first text: that says the download has begun.
    if (step > 0) spoken.textContent = percentText(step);
  }
}

export function updateBanner(banner) {
  const install = () => {
    Object.assign(banner, { status: 'installing', phase: 'downloading', percent: 0 });
    render();
    // A successful install restarts the program and never answers; null
    // means the offer was withdrawn meanwhile, so the banner goes.
    api.installUpdate().then(
      () => {
        setBanner(null);
        render();
      },
      () => {
        banner.status = 'failed';
        render();
      },
    );
  };
  const section = el(
    'section',
    { class: 'card update', role: 'status', 'aria-live': 'polite' },
    el('span', { class: 'dot', 'aria-hidden': 'true' }),
    el('span', { class: 'grow update-line' }),
    el(
      'span',
      { class: 'update-meter' },
      el('progress', { max: '100', 'aria-label': tr('updateDownloadLabel') }),
      el('span', { class: 'update-percent', 'aria-hidden': 'true' }),
      el('span', { class: 'update-spoken visually-hidden' }),
    ),
    banner.status === 'ready' && el('button', { class: 'primary small', onclick: install }, tr('updateNow')),
  );
  fill(section, banner);
  return section;
}

// The host's reports while an install runs; anything else is left aside.
export function onUpdateProgress(payload) {
  const banner = state.updateBanner;
  if (banner?.status !== 'installing' || typeof payload !== 'object' || payload === null) return;
  const { phase, percent } = payload;
  if (phase === 'installing') banner.phase = 'installing';
  else if (phase === 'downloading' && Number.isInteger(percent) && percent >= 0 && percent <= 100) {
    if (banner.phase !== 'downloading') return; // the download is over
    banner.percent = Math.max(banner.percent ?? 0, percent);
  } else return;
  const section = document.querySelector('main.home .card.update');
  if (section) fill(section, banner);
}
