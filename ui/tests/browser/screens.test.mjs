// The screens and their transitions, driven through the real page with a
// scripted host.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, openPage, startBrowser } from '../support/browser.mjs';
import { SITES, withPin } from '../support/fixtures.mjs';

let env;
before(async () => {
  env = await startBrowser();
});
after(() => env?.close());

async function page(config, options) {
  const p = await openPage(env, config, options);
  await p.waitForSelector('#app > *');
  return p;
}
const text = (p, selector) => p.locator(selector).innerText();
const focusedId = (p) => p.evaluate(() => document.activeElement?.id ?? '');

// Opens the manage screen from home with the fake host's PIN.
async function unlockManage(p, pin = '1234') {
  await p.click('button:has-text("Parent")');
  await p.fill('#pin', pin);
  await p.click('button[type=submit]');
  await p.waitForSelector('#addr');
}

describe('start', () => {
  test('no PIN shows the welcome screen, a PIN shows home; the update is asked once', async () => {
    const first = await page({});
    assert.ok(await first.isVisible('#pin1'));
    assert.equal(await first.title(), 'Brindle');
    assert.equal((await calls(first, 'check_update')).length, 1);
    await first.closeAll();

    const second = await page(withPin());
    assert.equal(await second.locator('.tile').count(), 3);
    assert.deepEqual(await second.locator('.tile-name').allInnerTexts(), SITES.map((s) => s.name));
    assert.deepEqual(second.problems, []);
    await second.closeAll();
  });

  test('a failed get_state leaves the page empty', async () => {
    const p = await openPage(env, { fail: { get_state: 'boom' } });
    await p.waitForTimeout(100);
    assert.equal(await p.locator('#app').innerHTML(), '');
    await p.closeAll();
  });
});

describe('welcome', () => {
  test('different PINs say so and send nothing; a host refusal keeps the fields', async () => {
    const p = await page({});
    await p.fill('#pin1', '1234');
    await p.fill('#pin2', '1243');
    await p.click('button[type=submit]');
    assert.equal(await text(p, '.error'), "The two PINs don't match. Please try again.");
    assert.equal((await calls(p, 'set_first_pin')).length, 0);

    await p.fill('#pin1', '12a4');
    await p.fill('#pin2', '12a4');
    await p.click('button[type=submit]');
    await p.waitForSelector('.error:has-text("4 to 8 numbers")');
    assert.equal(await p.inputValue('#pin1'), '12a4');
    await p.closeAll();
  });

  test('a good PIN leads to manage with a fresh snapshot, the PIN sent exactly as typed', async () => {
    const p = await page({});
    assert.equal(await focusedId(p), 'pin1');
    await p.fill('#pin1', '0042');
    await p.fill('#pin2', '0042');
    await p.click('button[type=submit]');
    await p.waitForSelector('#addr');
    assert.deepEqual(await calls(p, 'set_first_pin'), [{ pin: '0042' }]);
    assert.equal((await calls(p, 'get_state')).length, 2);
    // The manage screen works with the PIN it was given.
    await p.fill('#addr', 'zoo.example.org');
    await p.click('button:has-text("Add site")');
    await p.waitForSelector('.ok-msg:has-text("added")');
    assert.equal((await calls(p, 'add_site'))[0].pin, '0042');
    await p.closeAll();
  });
});

describe('PIN prompt', () => {
  test('a wrong PIN empties and refocuses the field; the fifth locks with the seconds left', async () => {
    const p = await page(withPin());
    await p.click('button:has-text("Parent")');
    assert.equal(await focusedId(p), 'pin');
    for (let i = 1; i <= 4; i += 1) {
      await p.fill('#pin', '9999');
      await p.click('button[type=submit]');
      await p.waitForFunction((n) => window.__host.callsOf('check_pin').length === n, i);
      await p.waitForSelector('.error:has-text("isn\'t right")');
      assert.equal(await p.inputValue('#pin'), '');
      assert.equal(await focusedId(p), 'pin');
    }
    await p.fill('#pin', '9999');
    await p.click('button[type=submit]');
    await p.waitForSelector('.error:has-text("Too many tries. Please wait 60 seconds.")');
    await p.closeAll();
  });

  test('a lock-out whose fresh snapshot says 0 seconds still says 1', async () => {
    const p = await page(withPin({ fail: { check_pin: 'pin_locked' } }));
    await p.click('button:has-text("Parent")');
    await p.fill('#pin', '1234');
    await p.click('button[type=submit]');
    await p.waitForSelector('.error:has-text("Please wait 1 seconds.")');
    await p.closeAll();
  });

  test('cancel goes home, or back to the toolbar when a page is open', async () => {
    const p = await page(withPin());
    await p.click('button:has-text("Parent")');
    await p.click('button:has-text("Cancel")');
    await p.waitForSelector('main.home');

    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'));
    await p.click('button:has-text("Parent: add this site")');
    await p.click('button:has-text("Cancel")');
    await p.waitForSelector('nav.toolbar');
    await p.closeAll();
  });
});

describe('manage', () => {
  test('add: success message names the stored site, failures keep both fields', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    assert.equal(await focusedId(p), 'addr');
    await p.fill('#addr', 'https://www.library.example.org/kids');
    await p.fill('#name', '  ');
    await p.click('button:has-text("Add site")');
    // The host trimmed the empty name to the domain; the page says what was stored.
    await p.waitForSelector('.ok-msg:has-text("library.example.org added.")');
    assert.equal(await p.locator('.site-list li').count(), 4);
    assert.deepEqual((await calls(p, 'add_site'))[0], { pin: '1234', name: '  ', address: 'https://www.library.example.org/kids' });

    await p.fill('#addr', 'wildlife.example.org');
    await p.fill('#name', 'Again');
    await p.click('button:has-text("Add site")');
    await p.waitForSelector('.error:has-text("already in the list")');
    assert.equal(await p.inputValue('#addr'), 'wildlife.example.org');
    assert.equal(await p.inputValue('#name'), 'Again');
    await p.closeAll();
  });

  test('remove asks first: declining sends nothing, accepting removes', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    const dialogs = [];
    let accept = false;
    p.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      accept ? dialog.accept() : dialog.dismiss();
    });
    await p.click('.site-list li >> nth=1 >> button');
    assert.deepEqual(dialogs, ['Remove maths games?']);
    assert.equal((await calls(p, 'remove_site')).length, 0);
    accept = true;
    await p.click('.site-list li >> nth=1 >> button');
    await p.waitForFunction(() => document.querySelectorAll('.site-list li').length === 2);
    assert.deepEqual(await calls(p, 'remove_site'), [{ pin: '1234', domain: 'maths.example.com' }]);
    await p.closeAll();
  });

  test('a failed removal reports in the status line', async () => {
    const p = await page(withPin({ fail: { remove_site: 'save_failed' } }));
    await unlockManage(p);
    p.on('dialog', (dialog) => dialog.accept());
    await p.click('.site-list li >> nth=0 >> button');
    await p.waitForSelector('.ok-msg:has-text("Couldn\'t save")');
    assert.equal(await text(p, '.add-form + .error >> nth=0'), '');
    await p.closeAll();
  });

  test('after a PIN change the new PIN is used; after Done the PIN is asked again', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    await p.fill('#newpin', '5678');
    await p.click('button:has-text("Change PIN") >> nth=-1');
    await p.waitForSelector('.ok-msg:has-text("PIN changed.")');
    await p.fill('#addr', 'zoo.example.org');
    await p.click('button:has-text("Add site")');
    await p.waitForSelector('.ok-msg:has-text("added")');
    assert.equal((await calls(p, 'add_site'))[0].pin, '5678');

    await p.click('button:has-text("Done")');
    await p.waitForSelector('main.home');
    await p.click('button:has-text("Parent")');
    await p.waitForSelector('#pin');
    assert.equal(await p.inputValue('#pin'), '');
    await p.closeAll();
  });

  test('no sites: home shows the empty card, manage the empty line', async () => {
    const p = await page({ state: { hasPin: true, sites: [] }, pin: '1234' });
    assert.equal(await text(p, '.card.empty h2'), 'No sites yet');
    await unlockManage(p);
    assert.equal(await text(p, 'p.muted >> nth=0'), 'The list is empty. Add the first site above.');
    await p.closeAll();
  });

  test('language: eleven choices, a change redraws everything; a refusal changes nothing', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    const options = await p.locator('#lang option').evaluateAll((os) => os.map((o) => [o.value, o.textContent]));
    assert.equal(options.length, 12);
    assert.deepEqual(options[0], ['', 'Same as this computer']);
    assert.deepEqual(options.slice(1).map((o) => o[0]), ['en', 'ar', 'de', 'es', 'fr', 'hi', 'ja', 'ko', 'pl', 'ru', 'ur']);
    assert.equal(await p.evaluate(() => document.getElementById('lang').selectedIndex), 0);

    await p.selectOption('#lang', 'de');
    await p.waitForSelector('h1:has-text("Seiten verwalten")');
    assert.deepEqual((await calls(p, 'set_language')).at(-1), { pin: '1234', language: 'de' });
    assert.equal(await p.evaluate(() => document.documentElement.lang), 'de');
    assert.equal(await p.inputValue('#lang'), 'de');

    await p.selectOption('#lang', '');
    await p.waitForSelector('h1:has-text("Manage sites")');
    assert.equal((await calls(p, 'set_language')).at(-1).language, null);

    await p.evaluate(() => (window.__host.fail.set_language = 'pin_wrong'));
    await p.selectOption('#lang', 'fr');
    await p.waitForTimeout(100);
    assert.equal(await text(p, 'h1'), 'Manage sites');
    assert.equal(await p.inputValue('#lang'), 'fr');
    await p.closeAll();
  });

  test('theme and skin choices are kept and marked', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    await p.selectOption('#theme', 'dark');
    await p.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    assert.equal(await p.evaluate(() => localStorage.getItem('brindle-theme')), 'dark');
    assert.equal(await p.inputValue('#theme'), 'dark');
    await p.selectOption('#theme', '');
    assert.equal(await p.evaluate(() => localStorage.getItem('brindle-theme')), null);
    assert.deepEqual(await p.evaluate(() => window.__host.themes), [null, 'dark', null]);

    await p.click('.swatch:has-text("Ocean")');
    assert.equal(await p.evaluate(() => document.documentElement.dataset.skin), 'ocean');
    assert.deepEqual(await p.locator('.swatch').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-pressed'))), ['false', 'true', 'false']);
    assert.equal(await p.evaluate(() => localStorage.getItem('brindle-skin')), 'ocean');
    // A skin does not touch the window theme.
    assert.equal((await p.evaluate(() => window.__host.themes)).length, 3);
    await p.closeAll();
  });
});

describe('browsing and blocked', () => {
  test('a tile opens the toolbar with the spinner; page events update it', async () => {
    const p = await page(withPin());
    await p.click('.tile >> nth=0');
    await p.waitForSelector('nav.toolbar .spinner');
    assert.deepEqual(await calls(p, 'open_site'), [{ url: SITES[0].url }]);
    assert.deepEqual((await calls(p, 'show_interface')).at(-1), { full: false });

    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/owls', host: 'wildlife.example.org', loading: false }));
    assert.equal(await text(p, '.where .host'), 'wildlife.example.org');
    assert.equal(await p.getAttribute('.where', 'title'), 'https://wildlife.example.org/owls');
    await p.evaluate(() => window.__brindleEvent('page', { url: 'about:blank', host: '', loading: true }));
    assert.equal(await p.locator('.spinner').count(), 0);

    for (const [name, action] of [['Back', 'back'], ['Forward', 'forward'], ['Reload', 'reload']]) {
      await p.click(`button[aria-label="${name}"]`);
      await p.waitForFunction((a) => window.__host.callsOf('navigate').some((c) => c.action === a), action);
    }
    await p.click('button[aria-label="Sandpiper: protect your phone too"]');
    await p.click('button[aria-label="Home"]');
    await p.waitForSelector('main.home');
    assert.equal((await calls(p, 'open_sandpiper')).length, 1);
    assert.deepEqual((await calls(p, 'show_interface')).at(-1), { full: true });
    await p.closeAll();
  });

  test('events are heard only where they belong', async () => {
    const p = await page(withPin());
    const renders = () => calls(p, 'show_interface').then((c) => c.length);
    const before = await renders();
    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://x.example/', host: 'x.example', loading: false }));
    await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'));
    assert.equal(await renders(), before);
    // Home kept no page: the PIN prompt's cancel goes home, not to a toolbar.
    await p.click('button:has-text("Parent")');
    await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'));
    await p.click('button:has-text("Cancel")');
    await p.waitForSelector('main.home');
    await p.closeAll();
  });

  test('blocked with a page offers back first; without one only Home, as primary', async () => {
    const p = await page(withPin());
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'));
    await p.waitForSelector('.blocked-host:has-text("ads.example.com")');
    assert.deepEqual(await p.locator('.row button').evaluateAll((bs) => bs.map((b) => [b.className, b.innerText])), [
      ['primary', 'Back to the page'],
      ['secondary', 'Home'],
    ]);
    await p.evaluate(() => window.__brindleEvent('blocked', 'tracker.example.net'));
    assert.equal(await text(p, '.blocked-host'), 'tracker.example.net');
    await p.click('button:has-text("Back to the page")');
    await p.waitForSelector('nav.toolbar');
    await p.closeAll();

    // A tile the host refuses: blocked with the site's domain and, since
    // nothing opened, no page to go back to.
    const q = await page(withPin({ fail: { open_site: 'not_in_list' } }));
    await q.click('.tile >> nth=1');
    await q.waitForSelector('.blocked-host:has-text("maths.example.com")');
    assert.deepEqual(await q.locator('.row button').evaluateAll((bs) => bs.map((b) => [b.className, b.innerText])), [['primary', 'Home']]);
    await q.click('.row button');
    await q.waitForSelector('main.home');
    await q.closeAll();
  });

  test('add-this-site opens manage with the address filled and the name focused', async () => {
    const p = await page(withPin());
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('blocked', 'museum.example.org'));
    await p.click('button:has-text("Parent: add this site")');
    await p.fill('#pin', '1234');
    await p.click('button[type=submit]');
    await p.waitForSelector('#addr');
    assert.equal(await p.inputValue('#addr'), 'museum.example.org');
    await p.waitForFunction(() => document.activeElement?.id === 'name');
    await p.closeAll();
  });

  test('a failed navigate home keeps the screen', async () => {
    const p = await page(withPin({ fail: { navigate: 'window gone' } }));
    await p.click('.tile >> nth=0');
    await p.click('button[aria-label="Home"]');
    await p.waitForFunction(() => window.__host.callsOf('navigate').length === 1);
    assert.ok(await p.isVisible('nav.toolbar'));
    await p.closeAll();
  });
});

describe('update banner', () => {
  test('ready, then installing without a button, then failed for good', async () => {
    const p = await page(withPin({ update: { version: '0.3.0' }, installFails: true, hold: ['install_update'] }));
    await p.waitForSelector('.card.update:has-text("A new version of Brindle (0.3.0) is ready.")');
    await p.click('button:has-text("Update now")');
    await p.waitForSelector('.card.update:has-text("Updating… Brindle will restart.")');
    assert.equal(await p.locator('.card.update button').count(), 0);
    await p.evaluate(() => window.__host.release('install_update'));
    await p.waitForSelector('.card.update:has-text("The update didn\'t work.")');
    assert.equal(await p.locator('.card.update button').count(), 0);
    assert.equal((await calls(p, 'install_update')).length, 1);
    await p.closeAll();
  });

  test('an update found while another screen shows appears on the next home', async () => {
    const p = await page(withPin({ update: { version: '0.3.0' }, hold: ['check_update'] }));
    await unlockManage(p);
    await p.evaluate(() => window.__host.release('check_update'));
    await p.waitForTimeout(50);
    assert.equal(await p.locator('.card.update').count(), 0);
    await p.click('button:has-text("Done")');
    await p.waitForSelector('.card.update');
    await p.closeAll();
  });

  test('no update, or a failed check, shows no banner', async () => {
    for (const config of [withPin(), withPin({ fail: { check_update: 'offline' } })]) {
      const p = await page(config);
      await p.waitForFunction(() => window.__host.callsOf('check_update').length === 1);
      await p.waitForTimeout(50);
      assert.equal(await p.locator('.card.update').count(), 0);
      await p.closeAll();
    }
  });
});

test('names and hosts are shown as text, never as markup', async () => {
  const evil = { name: '<img src=x onerror="window.__pwned=1">', url: 'https://evil.example/', domain: 'evil.example' };
  const p = await page(withPin({ state: { sites: [evil] } }));
  assert.equal(await text(p, '.tile-name'), evil.name);
  await p.click('.tile');
  await p.evaluate(() => window.__brindleEvent('blocked', '<b>bold</b>'));
  assert.equal(await text(p, '.blocked-host'), '<b>bold</b>');
  assert.equal(await p.evaluate(() => window.__pwned ?? null), null);
  assert.equal(await p.locator('img[src=x], b').count(), 0);
  await p.closeAll();
});
