// The child's screen: one tile per saved site.
import { api } from '../bridge.js';
import { el } from '../el.js';
import { tr } from '../i18n.js';
import { icon } from '../icons.js';
import { mark } from '../mark.js';
import { effectiveTheme, setThemeChoice } from '../appearance.js';
import { tileColourClass, tileLetter } from '../tile-colour.js';
import { requestCountShown } from '../request-count.js';
import { askPin, focusSoon, openTile, openWithPin, state, takeFocus, whenLeft } from '../screen-state.js';
import { updateBanner } from './update-banner.js';
import { blanks, brandFooter, breakableDomain, noticeLine, portrait } from './parts.js';

// The toggle changes the root's attributes and this button alone: the
// screen is not rebuilt, so the focus and the scroll place stay as they are.
function themeButton() {
  const button = el('button', { class: 'quiet square' });
  const show = () => {
    const dark = effectiveTheme() === 'dark';
    const label = tr(dark ? 'themeLight' : 'themeDark');
    button.title = label;
    button.setAttribute('aria-label', label);
    button.replaceChildren(icon(dark ? 'sun' : 'moon'));
  };
  button.addEventListener('click', () => {
    setThemeChoice(effectiveTheme() === 'dark' ? 'light' : 'dark');
    show();
  });
  show();
  return button;
}

// With a quiet count of the child's requests, unless a parent switched it off.
function parentButton() {
  const back = { name: 'home', params: {}, focus: 'parent' };
  const open = () => askPin((pin) => openWithPin(pin, 'manage', {}, back), { back });
  const waiting = Number(state.snapshot.requestCount) || 0;
  const counted = waiting > 0 && requestCountShown();
  const count = new Intl.NumberFormat(document.documentElement.lang || 'en').format(waiting);
  return el(
    'button',
    {
      class: 'quiet',
      onclick: open,
      'aria-label': counted && `${tr('parentButton')}, ${tr('parentButtonWaiting', { count })}`,
    },
    icon('lock'),
    tr('parentButton'),
    counted && el('span', { class: 'count', 'aria-hidden': 'true' }, count),
  );
}

// One tile per site, from a blank tile of its colour.
function tileMaker() {
  const blankTile = blanks((colour) =>
    el(
      'button',
      { class: 'tile' },
      el('span', { class: `tile-letter ${colour}`, 'aria-hidden': 'true' }),
      // The name as the parent typed it, in its own direction.
      el('span', { class: 'tile-name', dir: 'auto' }),
      el('span', { class: 'tile-domain', dir: 'ltr' }),
    ),
  );
  return (site) => {
    const tile = blankTile(tileColourClass(site.domain));
    const [letter, name, domain] = tile.children;
    letter.textContent = tileLetter(site.name, site.domain);
    name.textContent = site.name;
    domain.textContent = breakableDomain(site.shown || site.domain);
    // A click from a key (Enter, Space) carries no pointer presses.
    tile.addEventListener('click', (event) => openTile(site, { keyboard: event.detail === 0 }));
    return tile;
  };
}

// Empty places after the last tile, so that a short last line of tiles keeps
// the width of the lines above (see .tiles in the style sheet): one fewer
// than the most tiles a line can hold (five, at the widest screen), and one
// more to spare.
function fillers() {
  return Array.from({ length: 5 }, () => el('span', { class: 'tile-filler', 'aria-hidden': 'true' }));
}

// The tiles the window can show at once, from the top of the page to the
// bottom of what is in view now (so that a screen rebuilt while scrolled down
// keeps its place), counted generously: a tile is at least 170px wide and
// high with 16px between tiles, and two share a line 140px high with 12px
// between them on a narrow screen (see the style sheet). Home from a site is
// built while this view is still the toolbar's strip, which then grows to the
// window: so the height counted is the screen's, which no window exceeds.
function tilesInView() {
  const narrow = window.innerWidth <= 560;
  const pitch = narrow ? 152 : 186;
  const columns = narrow ? 2 : Math.ceil(window.innerWidth / pitch);
  const height = Math.max(window.innerHeight, window.screen?.height ?? 0);
  return columns * Math.max(1, Math.ceil((window.scrollY + height) / pitch));
}

const LATER_BATCH = 60;

// The tiles in view are built with the screen; the rest follow a batch per
// frame, once the screen is drawn. With 200 sites, building and styling every
// tile at once held the new screen back by a frame or more, for tiles nobody
// sees yet. The batches stop when the screen is replaced.
function tileSection(sites, returnTo) {
  const makeTile = tileMaker();
  const returnIndex = returnTo ? sites.findIndex((site) => site.domain === returnTo.domain) : -1;
  let built = Math.min(sites.length, Math.max(tilesInView(), returnIndex + 1));
  const section = el('section', { class: 'tiles', 'aria-label': tr('homeTitle') }, sites.slice(0, built).map(makeTile), fillers());
  // A tap is coming: the site's engine process starts while the finger or
  // the pointer is on its way, once per screen.
  let prepared = false;
  const prepare = (event) => {
    if (prepared || !(event.target instanceof Element) || !event.target.closest('.tile')) return;
    prepared = true;
    api.prepareSite().catch(() => {});
  };
  for (const type of ['pointerover', 'pointerdown', 'focusin']) section.addEventListener(type, prepare);
  let frame = 0;
  let timer = 0;
  const afterNextFrame = () => {
    frame = requestAnimationFrame(() => {
      timer = setTimeout(addBatch, 0);
    });
  };
  const addBatch = () => {
    const batch = sites.slice(built, built + LATER_BATCH).map(makeTile);
    built += batch.length;
    section.querySelector('.tile-filler').before(...batch);
    if (built < sites.length) afterNextFrame();
  };
  if (built < sites.length) {
    afterNextFrame();
    whenLeft(() => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    });
  }
  if (returnIndex >= 0) focusReturned(section.children[returnIndex], returnTo.keyboard);
  return section;
}

// Back from a site, the focus is on its tile again: with the ring when the
// site was opened from the keyboard; after a tap without one, until a key
// is pressed. Home is built while the view is still the toolbar's strip, so
// the tile is brought into view only once the view has its full height.
function focusReturned(tile, keyboard) {
  tile.dataset.focusRing = keyboard ? 'shown' : 'hidden';
  const ringFromNowOn = () => {
    tile.dataset.focusRing = 'shown';
    document.removeEventListener('keydown', ringFromNowOn, true);
  };
  if (!keyboard) document.addEventListener('keydown', ringFromNowOn, true);
  const reveal = () => {
    if (document.activeElement === tile) tile.scrollIntoView({ block: 'nearest' });
  };
  whenLeft(() => {
    document.removeEventListener('keydown', ringFromNowOn, true);
    window.removeEventListener('resize', reveal);
  });
  setTimeout(() => {
    if (!tile.isConnected) return;
    tile.focus({ preventScroll: true, focusVisible: keyboard });
    const strip = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--toolbar'));
    if (window.innerHeight > strip) reveal();
    else window.addEventListener('resize', reveal, { once: true });
  }, 0);
}

// In place of the tiles when there are none: a parent can add some; or,
// while the computer's system policy is broken, it opens none until the
// person who set it up fixes it (the parent's screen names the mistake).
function emptyCard() {
  if (state.snapshot.policy?.invalid) {
    return el(
      'section',
      { class: 'card narrow empty policy-broken', role: 'status' },
      el('h2', {}, tr('policyBrokenTitle')),
      el('p', {}, tr('policyBrokenText')),
    );
  }
  return el('section', { class: 'card narrow empty' }, el('h2', {}, tr('homeEmptyTitle')), el('p', {}, tr('homeEmptyText')));
}

// `notice` names the calm lines that say why a parent's screen closed by
// itself. The focus goes where `nextFocus` says, once: a later render of
// home (the update banner) keeps its own.
export function homeScreen({ notice = [] } = {}) {
  const { sites } = state.snapshot;
  const homeFocus = takeFocus('tile', 'first', 'parent');
  const returnTo = homeFocus === 'tile' ? state.openedTile : null;
  // Without a PIN (under a broken system policy, where none can be set)
  // there is no parent's screen to open.
  const parent = state.snapshot.hasPin ? parentButton() : null;
  const theme = themeButton();
  const tiles = sites.length > 0 ? tileSection(sites, returnTo) : null;
  // A returned tile takes the focus itself; after Done the first tile has
  // it, back from the PIN prompt the Parent button.
  if (!returnTo || !tiles) {
    const first = tiles?.querySelector('.tile');
    if (homeFocus === 'parent' || (homeFocus === 'first' && !first)) focusSoon(parent ?? theme);
    else if (homeFocus === 'first') focusSoon(first);
  }
  return el(
    'main',
    { class: 'screen home' },
    portrait(),
    el(
      'header',
      { class: 'top' },
      el('div', { class: 'logo-row' }, mark(36), el('h1', {}, tr('appName'))),
      el('div', { class: 'top-actions' }, theme, parent),
    ),
    state.updateBanner && updateBanner(state.updateBanner),
    noticeLine(notice),
    tiles ?? emptyCard(),
    // The maker's page is the parent's to open, from their own screen.
    brandFooter(),
  );
}
