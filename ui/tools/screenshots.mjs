// Screenshots of every screen, light and dark, in English, German and Arabic
// (or the languages named, or all eleven), at a desktop and a small window
// size, for looking over by eye.
//   node tools/screenshots.mjs OUTDIR [lang,...|all] [screen,...]
// e.g. node tools/screenshots.mjs /tmp/shots all manage-languages
import { mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage, startBrowser } from '../tests/support/browser.mjs';
import { SITES, withPin } from '../tests/support/fixtures.mjs';

const outdir = path.resolve(process.argv[2] ?? 'screenshots');
const localesDir = path.join(path.dirname(fileURLToPath(import.meta.url)), '../locales');
const allLanguages = (await readdir(localesDir)).filter((f) => f.endsWith('.json')).map((f) => f.slice(0, -5)).sort();
const languages = process.argv[3] === 'all' ? allLanguages : (process.argv[3] ?? 'en,de,ar').split(',');
const sizes = [
  [1100, 760],
  [360, 520],
];
const loaded = { url: 'https://wildlife.example.org/animals/owls', host: 'wildlife.example.org', loading: false };

// The child's requests: one long ago, one from yesterday, one from today.
const NOW = Math.floor(Date.now() / 1000);
const REQUESTS = [
  { domain: 'xn--bcher-kva.example', shown: 'bücher.example', url: 'https://xn--bcher-kva.example/', from: null, count: 1, first: NOW - 40 * 86400, last: NOW - 40 * 86400 },
  { domain: 'games.adverts-and-more.example.com', shown: 'games.adverts-and-more.example.com', url: 'https://games.adverts-and-more.example.com/play', from: 'wildlife.example.org', count: 3, first: NOW - 86400, last: NOW - 86400 },
  { domain: 'museum.example.org', shown: 'museum.example.org', url: 'https://museum.example.org/', from: 'maths.example.com', count: 1, first: NOW, last: NOW },
];

// Long names and domains, an international one, and one kept coded.
const DOMAIN_SITES = [
  { name: 'Bücher', url: 'https://xn--bcher-kva.example/', domain: 'xn--bcher-kva.example', shown: 'bücher.example', coded: false },
  { name: 'Pay', url: 'https://xn--pypal-4ve.example/', domain: 'xn--pypal-4ve.example', shown: 'xn--pypal-4ve.example', coded: true },
  { name: 'The Museum of Natural History and Science', url: 'https://a-very-long-host-name-for-a-museum.example.org/', domain: 'a-very-long-host-name-for-a-museum.example.org' },
  { name: 'Zoo', url: 'https://zoo.example/', domain: 'zoo.example' },
];

const ALLOWANCE = {
  schoolMinutes: 90, weekendMinutes: 180, weekendDays: [0, 6], today: 4, usedSeconds: 0, leftSeconds: 5400,
  extraMinutes: 0, notice: false, over: false, resumeInDays: 1,
};

async function unlock(p) {
  await p.click('.top-actions button:not(.square)');
  await p.fill('#pin', '1234');
  await p.click('button[type=submit]');
  await p.waitForSelector('#addr');
}

// name -> [host config, steps that bring the page to the screen, strip height?]
const SCREENS = {
  welcome: [{}, async () => {}],
  'welcome-mismatch': [{}, async (p) => {
    await p.fill('#pin1', '1234');
    await p.fill('#pin2', '4321');
    await p.click('button[type=submit]');
  }],
  home: [withPin({ update: { version: '0.3.0' } }), async (p) => p.waitForSelector('.card.update')],
  'home-empty': [withPin({ state: { sites: [] } }), async () => {}],
  'home-updating': [withPin({ update: { version: '0.3.0' }, installFails: true }), async (p) => {
    await p.click('.card.update button');
    await p.waitForSelector('.card.update:not(:has(button))');
  }],
  // An install under way: the share downloaded so far.
  'home-downloading': [withPin({ update: { version: '0.3.0' } }), async (p) => {
    await p.click('.card.update button');
    await p.evaluate(() => window.__brindleEvent('update_progress', { phase: 'downloading', percent: 42 }));
  }],
  toolbar: [withPin(), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
  }, 56],
  'toolbar-loading': [withPin(), async (p) => p.click('.tile >> nth=0'), 56],
  blocked: [withPin(), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('blocked', 'games.adverts-and-more.example.com'));
  }],
  'blocked-ask': [withPin(), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
    await p.evaluate(() => window.__brindleEvent('blocked', 'games.adverts-and-more.example.com', { url: 'https://games.adverts-and-more.example.com/play' }));
  }],
  'blocked-asked': [withPin(), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
    await p.evaluate(() => window.__brindleEvent('blocked', 'games.adverts-and-more.example.com', { url: 'https://games.adverts-and-more.example.com/play' }));
    await p.click('button.ask');
    await p.waitForSelector('.asked');
  }],
  'home-requests': [withPin({ requests: REQUESTS }), async (p) => p.waitForSelector('.count')],
  'manage-requests': [withPin({ requests: REQUESTS }), async (p) => {
    await unlock(p);
    await p.waitForSelector('.requests:not([hidden])');
  }],
  slow: [withPin(), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('unreachable', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', reason: 'timeout' }));
  }],
  // A prompt asked for the third time in a row, with a long text of the site's own.
  'dialog-prompt': [withPin(), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
    await p.evaluate(() => window.__host.openDialog({
      id: 1,
      kind: 'prompt',
      host: 'wildlife.example.org',
      text: 'Which animal did you like best?\nType its name below, then press <OK> to see more pictures of it.',
      value: 'owl',
      repeated: 3,
    }));
  }],
  // The longest text a site can show (the host cuts it at 1,000 characters),
  // with a word too long for any line.
  'dialog-long': [withPin(), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
    await p.evaluate(() => window.__host.openDialog({
      id: 1,
      host: 'wildlife.example.org',
      text: `${'W'.repeat(120)} ${'Owls can turn their heads a long way round. '.repeat(20)}`.slice(0, 1000),
    }));
  }],
  'dialog-leave': [withPin(), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
    await p.evaluate(() => window.__host.openDialog({ id: 1, kind: 'leave', host: 'wildlife.example.org' }));
  }],
  'blocked-no-page': [withPin({ fail: { open_site: 'not_in_list' } }), async (p) => p.click('.tile >> nth=1')],
  pin: [withPin(), async (p) => {
    await p.click('.top-actions button:not(.square)');
    await p.fill('#pin', '0000');
    await p.click('button[type=submit]');
    await p.waitForSelector('.error:not(:empty)');
  }],
  manage: [withPin(), async (p) => {
    await unlock(p);
    await p.fill('#addr', 'example');
    await p.click('.add-form button[type=submit]');
    await p.waitForSelector('.error:not(:empty)');
  }],
  'manage-empty': [{ state: { hasPin: true, sites: [] }, pin: '1234' }, unlock],
  // The daily time: the toolbar's notice, the end screen with and without
  // the parent's choices, and the manage card turned on.
  'toolbar-notice': [withPin({ state: { allowance: ALLOWANCE } }), async (p) => {
    await p.click('.tile >> nth=0');
    await p.evaluate((page) => window.__brindleEvent('page', page), loaded);
    await p.evaluate((a) => window.__brindleEvent('allowance', { ...a, notice: true, leftSeconds: 300 }), ALLOWANCE);
    await p.waitForSelector('.time-notice:not(:empty)');
  }, 56],
  'time-over': [withPin({ state: { allowance: { ...ALLOWANCE, over: true, leftSeconds: 0, resumeInDays: 2 } } }), async (p) => p.waitForSelector('.time-over')],
  'time-over-parent': [withPin({ state: { allowance: { ...ALLOWANCE, over: true, leftSeconds: 0 } } }), async (p) => {
    await p.click('.time-over button');
    await p.fill('#pin', '1234');
    await p.click('button[type=submit]');
    await p.waitForSelector('.time-choices');
  }],
  // The parent's choices and the manage screen closed by themselves, their
  // wait made short: the calm line says why.
  'time-over-closed': [withPin({ idleSecondMs: 5, state: { allowance: { ...ALLOWANCE, over: true, leftSeconds: 0 } } }), async (p) => {
    await p.click('.time-over button');
    await p.fill('#pin', '1234');
    await p.click('button[type=submit]');
    await p.waitForSelector('.time-over .notice:not(:empty)');
  }],
  'home-parent-closed': [withPin({ idleSecondMs: 5 }), async (p) => {
    await unlock(p);
    await p.fill('#addr', 'games.example.com');
    await p.waitForSelector('.home .notice:not(:empty)');
  }],
  'manage-allowance': [withPin({ state: { allowance: ALLOWANCE } }), async (p) => {
    await unlock(p);
    await p.evaluate(() => document.querySelector('.card.allowance').scrollIntoView());
  }],
  // The language and theme choices, every language in its own name.
  'manage-languages': [withPin(), async (p) => {
    await unlock(p);
    await p.evaluate(() => document.querySelector('#lang').scrollIntoView({ block: 'start' }));
  }],
  // Domains as people read them, one kept coded with its note.
  'manage-domains': [withPin({ state: { sites: DOMAIN_SITES } }), async (p) => {
    await unlock(p);
    await p.evaluate(() => document.querySelector('.site-list').scrollIntoView({ block: 'start' }));
  }],
  'home-domains': [withPin({ state: { sites: DOMAIN_SITES } }), async () => {}],
  'pin-locked': [withPin({ state: { lockedSeconds: 42 } }), async (p) => {
    await p.click('.top-actions button:not(.square)');
    await p.waitForSelector('.error:not(:empty)');
  }],
};
const screens = process.argv[4] ? process.argv[4].split(',') : Object.keys(SCREENS);
for (const name of [...languages.filter((l) => !allLanguages.includes(l)), ...screens.filter((s) => !SCREENS[s])]) {
  console.error(`no such language or screen: ${name}`);
  process.exit(2);
}

await mkdir(outdir, { recursive: true });
const env = await startBrowser();
try {
  for (const language of languages) {
    for (const theme of ['light', 'dark']) {
      for (const [width, height] of sizes) {
        for (const name of screens) {
          const [config, steps, strip] = SCREENS[name];
          const p = await openPage(
            env,
            { ...config, state: { ...(config.state ?? {}), language }, storage: { 'brindle-theme': theme } },
            { width, height: strip ?? height },
          );
          await p.waitForSelector('#app > *');
          await steps(p);
          await p.mouse.move(0, 0);
          await p.evaluate(() => document.fonts.ready);
          await p.waitForTimeout(150);
          const file = path.join(outdir, `${name}-${language}-${theme}-${width}.png`);
          await p.screenshot({ path: file, fullPage: true, animations: 'disabled' });
          if (p.problems.length) console.error(file, p.problems);
          await p.closeAll();
        }
      }
    }
  }
} finally {
  await env.close();
}
console.log(`screenshots in ${outdir}`);
