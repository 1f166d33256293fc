// Pieces shared by several screens.
import { el } from '../el.js';
import { icon } from '../icons.js';
import { tr } from '../i18n.js';
import { errorMessage } from '../errors.js';
import { whenLeft } from '../screen-state.js';
import portraitUrl from '../../assets-src/portrait.jpg';

export function portrait() {
  return el('div', { class: 'portrait', 'aria-hidden': 'true' }, el('img', { src: portraitUrl, alt: '' }));
}

// `open` opens the maker's page. Without it (before any PIN exists, when the
// host would refuse) the name stands as plain text rather than a dead link.
export function brandFooter(open) {
  const openCompanion = (event) => {
    event.preventDefault();
    open();
  };
  const name = open ? el('a', { href: '#', onclick: openCompanion }, tr('protectPhoneLink')) : el('span', {}, tr('protectPhoneLink'));
  return el(
    'footer',
    { class: 'brand' },
    el('p', {}, tr('fromMakers')),
    // The arrow points at the name, which sits to the left in right-to-left text.
    el('p', {}, tr('protectPhone'), document.documentElement.dir === 'rtl' ? ' \u2190 ' : ' \u2192 ', name),
  );
}

// A domain with a break opportunity after each dot, so a long one wraps at
// its dots on a narrow screen instead of at any letter.
export function domainText(domain) {
  const parts = String(domain).split('.');
  return parts.flatMap((part, i) => (i < parts.length - 1 ? [`${part}.`, el('wbr')] : [part]));
}

// The same as one text node, with a zero-width space after each dot: a list
// of 200 sites then has one node per domain instead of five, which keeps it
// quick to build, style and lay out.
export function breakableDomain(domain) {
  return String(domain).replaceAll('.', '.\u200B');
}

// Copies of a blank element, one blank per key built on first use. For lists
// of up to 200 sites: cloning is several times quicker than building each
// element by element.
export function blanks(build) {
  const made = new Map();
  return (key) => {
    if (!made.has(key)) made.set(key, build(key));
    return made.get(key).cloneNode(true);
  };
}

// A host or domain, isolated from the text around it and read left to right
// in every language, like an address.
export function hostText(host) {
  return el('bdi', { dir: 'ltr' }, domainText(host));
}

// A translation split around its one `placeholder`, with `part` (an
// isolated element) in its place.
function textAround(key, placeholder, part) {
  const MARK = '\uE000';
  const [before, ...rest] = tr(key, { [placeholder]: MARK }).split(MARK);
  if (rest.length === 0) return [before];
  return [before, part, rest.join('')];
}

// A text with a {name} the parent typed: the name in a `bdi` of its own, so
// that in a right-to-left language "Fun!!" stays "Fun!!" and the sentence
// keeps its order.
export function textWithName(key, name) {
  return textAround(key, 'name', el('bdi', {}, String(name ?? '')));
}

// A text with a site's {host} (or another placeholder), isolated and read
// left to right.
export function textWithHost(key, host, placeholder = 'host') {
  return textAround(key, placeholder, hostText(host));
}

// Wait this long before writing into a live region just put in place, so
// that assistive technology has seen the empty region and announces the text.
export const ANNOUNCE_DELAY_MS = 100;

// A screen's message lines. One message shows at a time: when a line gets a
// text, the others are emptied. A lock-out counts its seconds down in its
// line once a second and then goes, so the parent can try again; the count
// stops when the screen is replaced.
export function messageLines() {
  const lines = [];
  let ticking = null; // { timer, line }
  let shown = 0; // messages shown so far; a later one wins over a waiting one

  function stopCount() {
    if (!ticking) return;
    clearInterval(ticking.timer);
    ticking.line.removeAttribute('aria-live');
    ticking = null;
  }
  whenLeft(stopCount);

  function show(line, content) {
    shown += 1;
    stopCount();
    for (const other of lines) if (other !== line) other.replaceChildren();
    line.replaceChildren(...[content].flat().filter((part) => part !== null && part !== undefined && part !== ''));
  }

  function countDown(line, seconds) {
    let left = seconds;
    const timer = setInterval(() => {
      if (!line.isConnected) {
        stopCount();
        return;
      }
      left -= 1;
      if (left <= 0) {
        stopCount();
        line.replaceChildren();
        return;
      }
      // The first text was announced; the ticks that follow are not.
      line.setAttribute('aria-live', 'off');
      line.textContent = tr('error_pin_locked', { seconds: left });
    }, 1000);
    ticking = { timer, line };
  }

  const add = (line) => (lines.push(line), line);
  return {
    errorLine: () => add(el('p', { class: 'error', role: 'alert' })),
    // The status line is put in place empty; `text` arrives a moment later.
    statusLine(text) {
      const line = add(el('p', { class: 'ok-msg', role: 'status' }));
      if (text && text.length !== 0) {
        const before = shown;
        setTimeout(() => {
          if (line.isConnected && shown === before) show(line, text);
        }, ANNOUNCE_DELAY_MS);
      }
      return line;
    },
    show,
    async showFailure(line, failure) {
      const { text, seconds } = await errorMessage(failure);
      if (!line.isConnected) return; // the screen was replaced meanwhile
      show(line, text);
      if (seconds > 0) countDown(line, seconds);
    },
    // Fields that must not be empty, in order, as [field, text key]. The
    // first empty one is named in `line` and takes the focus; true if any.
    reportEmpty(line, required) {
      const empty = required.find(([field]) => field.value === '');
      if (!empty) return false;
      show(line, tr(empty[1]));
      empty[0].focus();
      return true;
    },
  };
}

// The calm lines that tell why a parent's screen closed by itself, given
// their text keys; nothing when there are none.
export function noticeLine(keys) {
  if (!Array.isArray(keys) || keys.length === 0) return null;
  const line = el('p', { class: 'notice', role: 'status' });
  // Put in place empty, so that assistive technology announces the words.
  // Sentences after a full stop that needs no space (Japanese) follow it directly.
  const words = keys.map((key) => tr(key)).reduce((text, next) => text + (/[。！？]$/.test(text) ? '' : ' ') + next);
  setTimeout(() => line.replaceChildren(words), ANNOUNCE_DELAY_MS);
  return line;
}

// The calm card of the blocked and load-failure screens: an icon, a title,
// the host and a text, announced as one message, then the buttons, which
// are not part of it.
export function calmCard({ iconName, title, host, text }, ...buttons) {
  return el(
    'section',
    { class: 'card narrow calm' },
    el(
      'div',
      { class: 'message', role: 'alert' },
      el('span', { class: 'big-icon' }, icon(iconName)),
      el('h1', {}, title),
      el('p', { class: 'blocked-host' }, hostText(host)),
      el('p', {}, text),
    ),
    ...buttons,
  );
}
