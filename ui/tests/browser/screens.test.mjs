// The screens and their transitions, driven through the real page with a
// scripted host.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, pageSuite, text, unlockManage } from '../support/page-suite.mjs';
import { SITES, manySites, withPin } from '../support/fixtures.mjs';
import { readFileSync } from 'node:fs';

const de = JSON.parse(readFileSync(new URL('../../locales/de.json', import.meta.url), 'utf8'));

const { open, page } = pageSuite();
const focusedId = (p) => p.evaluate(() => document.activeElement?.id ?? '');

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
    const p = await open({ fail: { get_state: 'boom' } });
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
    await p.waitForSelector('.error:has-text("Please wait 1 second.")');
    await p.closeAll();
  });

  test('a lock-out counts down once a second, then clears; leaving stops it', async () => {
    const p = await page(withPin({ state: { lockedSeconds: 3 } }), { clock: true });
    // Opened during the lock-out, the prompt says so at once and rests.
    await p.click('button:has-text("Parent")');
    await p.waitForSelector('.error:has-text("Please wait 3 seconds.")');
    assert.equal(await p.isDisabled('#pin'), true);
    for (const expected of ['Too many tries. Please wait 2 seconds.', 'Too many tries. Please wait 1 second.', '']) {
      await p.clock.runFor(1000);
      assert.equal(await text(p, '.error'), expected);
    }
    // The wait is over: the next try goes through.
    await p.evaluate(() => (window.__host.state.lockedSeconds = 0));
    await p.clock.runFor(100);
    assert.equal(await p.isDisabled('#pin'), false);
    await p.fill('#pin', '1234');
    await p.click('button[type=submit]');
    await p.waitForSelector('#addr');

    // A count on a screen that is then replaced writes nothing more.
    await p.click('button:has-text("Done")');
    await p.evaluate(() => (window.__host.state.lockedSeconds = 30));
    await p.click('button:has-text("Parent")');
    await p.waitForSelector('.error:has-text("30 seconds")');
    await p.evaluate(() => (window.__oldLine = document.querySelector('.error')));
    await p.keyboard.press('Escape');
    await p.waitForSelector('main.home');
    await p.clock.runFor(5000);
    assert.equal(await p.evaluate(() => window.__oldLine.textContent), 'Too many tries. Please wait 30 seconds.');
    assert.deepEqual(p.problems, []);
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
  test('kiosk mode on a desktop: the manage screen says the lock is not whole; elsewhere it says nothing', async () => {
    for (const kioskOnDesktop of [true, false]) {
      const p = await page(withPin({ state: { kioskOnDesktop } }));
      await unlockManage(p);
      assert.equal(await p.locator('p[role=note]:has-text("Brindle (kiosk) session")').count(), kioskOnDesktop ? 1 : 0);
      await p.closeAll();
    }
  });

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

  test('remove asks in the page\'s own dialog: Cancel and Escape send nothing, Remove removes', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    const engineDialogs = [];
    p.on('dialog', (dialog) => {
      engineDialogs.push(dialog.message());
      dialog.dismiss();
    });
    const removeButton = '.site-list li >> nth=1 >> button';
    for (const decline of [() => p.click('dialog button:has-text("Cancel")'), () => p.keyboard.press('Escape')]) {
      await p.click(removeButton);
      await p.waitForSelector('dialog[open]');
      assert.equal(await text(p, 'dialog h2'), 'Remove maths games?');
      assert.equal(await text(p, 'dialog p'), 'It will no longer open in Brindle.');
      assert.deepEqual(await p.locator('dialog button').evaluateAll((bs) => bs.map((b) => [b.className, b.innerText])), [
        ['secondary', 'Cancel'],
        ['primary', 'Remove'],
      ]);
      await decline();
      await p.waitForSelector('dialog', { state: 'detached' });
      assert.equal(await p.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Remove maths games');
    }
    assert.equal((await calls(p, 'remove_site')).length, 0);

    await p.click(removeButton);
    await p.click('dialog button:has-text("Remove")');
    await p.waitForFunction(() => document.querySelectorAll('.site-list li').length === 2);
    assert.deepEqual(await calls(p, 'remove_site'), [{ pin: '1234', domain: 'maths.example.com' }]);
    assert.deepEqual(engineDialogs, []);
    await p.closeAll();
  });

  test('a failed removal reports in the status line', async () => {
    const p = await page(withPin({ fail: { remove_site: 'save_failed' } }));
    await unlockManage(p);
    await p.click('.site-list li >> nth=0 >> button');
    await p.click('dialog button:has-text("Remove")');
    await p.waitForSelector('.ok-msg:has-text("Couldn\'t save")');
    assert.equal(await text(p, '.add-form + .error >> nth=0'), '');
    await p.closeAll();
  });

  test('after a PIN change the new PIN is used; after Done the PIN is asked again', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    await p.fill('#newpin', '5678');
    await p.fill('#newpin2', '5678');
    await p.click('button:has-text("Change PIN") >> nth=-1');
    await p.waitForSelector('.ok-msg:has-text("PIN changed.")');
    assert.deepEqual(await calls(p, 'change_pin'), [{ pin: '1234', newPin: '5678' }]);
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

  test('change PIN asks twice: empty or different fields send nothing', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    const format = 'The PIN must be 4 to 8 numbers.';
    for (const [first, second, message, focused] of [
      ['5678', '', format, 'newpin2'],
      ['5678', '5679', "The two PINs don't match. Please try again.", null],
      ['', '', format, 'newpin'],
    ]) {
      await p.fill('#newpin', first);
      await p.fill('#newpin2', second);
      await p.click('button:has-text("Change PIN") >> nth=-1');
      assert.equal(await text(p, '.card:has(#newpin) .error'), message, `${first}/${second}`);
      if (focused) assert.equal(await focusedId(p), focused);
    }
    assert.deepEqual(await calls(p, 'change_pin'), []);
    await p.closeAll();
  });

  // Without the page's own check the engine would stop the submit with a
  // bubble of its own, in English.
  for (const [form, config, reach, field, submit, message, command] of [
    ['welcome', {}, async () => {}, 'pin1', 'button[type=submit]', 'The PIN must be 4 to 8 numbers.', 'set_first_pin'],
    ['PIN prompt', withPin(), (p) => p.click('button:has-text("Parent")'), 'pin', 'button[type=submit]', 'The PIN must be 4 to 8 numbers.', 'check_pin'],
    ['add form', withPin(), unlockManage, 'addr', '.add-form button[type=submit] >> nth=0', 'Please type a web address.', 'add_site'],
  ]) {
    test(`${form}: an empty field gets the page's own message and the focus`, async () => {
      const p = await page(config);
      await reach(p);
      await p.waitForSelector(`#${field}`);
      await p.click(submit);
      assert.equal(await text(p, `form:has(#${field}) ~ .error, form:has(#${field}) .error`), message);
      assert.equal(await focusedId(p), field);
      assert.deepEqual(await calls(p, command), []);
      await p.closeAll();
    });
  }

  test('one message at a time: a new one clears the others, a lock-out count included', async () => {
    const p = await page(withPin(), { clock: true });
    await unlockManage(p);
    const lines = () => p.locator('main .error, main .ok-msg').allTextContents();
    await p.fill('#addr', 'zoo.example.org');
    await p.click('button:has-text("Add site")');
    await p.waitForSelector('.ok-msg:has-text("zoo.example.org added.")');

    // The PIN was locked meanwhile: the change form counts down instead.
    await p.evaluate(() => (window.__host.state.lockedSeconds = 20));
    await p.fill('#newpin', '5678');
    await p.fill('#newpin2', '5678');
    await p.click('button:has-text("Change PIN") >> nth=-1');
    await p.waitForSelector('.error:has-text("20 seconds")');
    assert.deepEqual((await lines()).filter(Boolean), ['Too many tries. Please wait 20 seconds.']);
    await p.clock.runFor(1000);
    assert.deepEqual((await lines()).filter(Boolean), ['Too many tries. Please wait 19 seconds.']);

    await p.fill('#addr', '');
    await p.click('button:has-text("Add site")');
    await p.clock.runFor(3000);
    assert.deepEqual((await lines()).filter(Boolean), ['Please type a web address.']);
    await p.closeAll();
  });

  test('a PIN, theme, skin or language change keeps its card in view and focused', async () => {
    const p = await page(withPin(), { width: 360, height: 520 });
    await unlockManage(p);
    const inView = (selector) =>
      p.locator(selector).evaluate((e) => {
        const box = e.getBoundingClientRect();
        return box.top >= 0 && box.bottom <= window.innerHeight;
      });
    for (const [what, change, done, control, shown] of [
      ['PIN', async () => {
        await p.fill('#newpin', '5678');
        await p.fill('#newpin2', '5678');
        await p.click('button:has-text("Change PIN") >> nth=-1');
      }, '.ok-msg:has-text("PIN changed.")', '#newpin', '.ok-msg:has-text("PIN changed.")'],
      ['theme', () => p.click('#theme [data-value=dark]'), 'html[data-theme=dark]', '#theme [aria-pressed=true]', '#theme'],
      ['skin', () => p.click('.swatch >> nth=2'), 'html[data-skin=sunrise]', '.swatch[aria-pressed=true]', '.swatch[aria-pressed=true]'],
      ['language', () => p.click('#lang [data-value=de]'), 'html[lang=de]', '#lang [aria-pressed=true]', '#lang'],
    ]) {
      await change();
      await p.waitForSelector(done, { state: 'attached' });
      await p.waitForTimeout(200);
      assert.ok(await p.evaluate((s) => document.activeElement === document.querySelector(s), control), `${what}: ${control} focused`);
      assert.ok(await inView(shown), `${what}: ${shown} in view`);
    }
    assert.equal(await p.evaluate(() => document.documentElement.lang), 'de');
    await p.closeAll();
  });

  test('Light/dark keeps the exact scroll place and the focus, pressed by mouse or key', async () => {
    // The child's requests fill their card after the screen is built.
    const now = Math.floor(Date.now() / 1000);
    const requests = ['a', 'b', 'c'].map((x) => ({ domain: `${x}.example`, shown: `${x}.example`, url: `https://${x}.example/`, from: null, count: 1, first: now, last: now }));
    const p = await page(withPin({ state: { hasPin: true, sites: manySites(30) }, requests }), { width: 1100, height: 760 });
    await unlockManage(p);
    await p.waitForSelector('.requests:not([hidden]) li');
    await p.evaluate(() => {
      const top = document.querySelector('#theme').getBoundingClientRect().top + scrollY;
      scrollTo(0, Math.round(top - 300));
    });
    const place = () => p.evaluate(() => ({ y: Math.round(scrollY), focused: document.activeElement?.dataset.value ?? null, theme: document.documentElement.dataset.theme }));
    await p.waitForTimeout(300); // the fonts and the requests' list in place
    const before = await place();
    assert.ok(before.y > 500, `scrolled to ${before.y}`);
    await p.click('#theme [data-value=dark]');
    await p.waitForTimeout(100);
    assert.deepEqual(await place(), { y: before.y, focused: 'dark', theme: 'dark' });
    await p.focus('#theme [data-value=light]');
    await p.keyboard.press('Enter');
    await p.waitForTimeout(100);
    assert.deepEqual(await place(), { y: before.y, focused: 'light', theme: 'light' });
    assert.deepEqual(await p.locator('#theme button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-pressed'))), ['false', 'true', 'false']);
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
    const options = await p.locator('#lang button').evaluateAll((os) => os.map((o) => [o.dataset.value, o.textContent]));
    assert.deepEqual(options[0], ['', 'Same as this computer']);
    assert.deepEqual(options.slice(1).map((o) => o[0]), ['en', 'ar', 'de', 'es', 'fr', 'hi', 'ja', 'ko', 'pl', 'ru', 'ur']);
    const pressed = () => p.locator('#lang [aria-pressed=true]').evaluateAll((bs) => bs.map((b) => b.dataset.value));
    assert.deepEqual(await pressed(), ['']);
    assert.equal(await p.getAttribute('#lang', 'role'), 'group');
    assert.equal(await p.evaluate(() => document.getElementById(document.getElementById('lang').getAttribute('aria-labelledby')).textContent), 'Language');

    await p.click('#lang [data-value=de]');
    await p.waitForSelector(`h1:has-text("${de.manageTitle}")`);
    assert.deepEqual((await calls(p, 'set_language')).at(-1), { pin: '1234', language: 'de' });
    assert.equal(await p.evaluate(() => document.documentElement.lang), 'de');
    assert.deepEqual(await pressed(), ['de']);

    await p.click('#lang [data-value=""]');
    await p.waitForSelector('h1:has-text("Manage sites")');
    assert.equal((await calls(p, 'set_language')).at(-1).language, null);

    await p.evaluate(() => (window.__host.fail.set_language = 'pin_wrong'));
    await p.click('#lang [data-value=fr]');
    await p.waitForTimeout(100);
    assert.equal(await text(p, 'h1'), 'Manage sites');
    assert.deepEqual(await pressed(), ['']); // the choice that holds
    await p.closeAll();
  });

  test('theme and skin choices are kept and marked', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    await p.click('#theme [data-value=dark]');
    await p.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    assert.equal(await p.evaluate(() => localStorage.getItem('brindle-theme')), 'dark');
    assert.deepEqual(await p.locator('#theme button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-pressed'))), ['false', 'false', 'true']);
    await p.click('#theme [data-value=""]');
    assert.equal(await p.evaluate(() => localStorage.getItem('brindle-theme')), null);
    assert.deepEqual(await p.evaluate(() => window.__host.themes), [null, 'dark', null]);

    await p.click('.swatch:has-text("Ocean")');
    assert.equal(await p.evaluate(() => document.documentElement.dataset.skin), 'ocean');
    assert.deepEqual(await p.locator('.swatch').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-pressed'))), ['false', 'true', 'false']);
    assert.equal(await p.evaluate(() => localStorage.getItem('brindle-skin')), 'ocean');
    // A skin tells the host its background, the window theme unchanged.
    assert.deepEqual(await p.evaluate(() => window.__host.themes), [null, 'dark', null, null]);
    await p.closeAll();
  });
});

describe('home with 200 sites', () => {
  const sites = manySites(200);
  const names = sites.map((s) => s.name);
  // The tile names in the page, and whether the fillers come after the last tile.
  const tiles = (p) =>
    p.evaluate(() => ({
      names: [...document.querySelectorAll('.tile-name')].map((n) => n.textContent),
      fillersLast: [...document.querySelector('.tiles').children].slice(-5).every((c) => c.classList.contains('tile-filler')),
    }));
  const allThere = async (p) => {
    await p.waitForFunction(() => document.querySelectorAll('.tile').length >= 200);
    await new Promise((r) => setTimeout(r, 200)); // any batch still due would add more
    assert.deepEqual(await tiles(p), { names, fillersLast: true });
  };

  test('the tiles in view come with the screen and the rest follow in order, once, however often it is rebuilt', async () => {
    // A rebuild puts in place at once every tile that reaches into the view.
    for (const [width, height] of [[360, 800], [1920, 1080]]) {
      const q = await page(withPin({ state: { sites } }), { width, height });
      await allThere(q);
      const first = await q.evaluate(() => {
        // Cancel on the PIN prompt builds home anew, at once.
        document.querySelector('.top-actions button:not(.square)').click();
        document.querySelector('main.screen button.secondary').click();
        const all = [...document.querySelectorAll('.tile')];
        return { count: all.length, lastBottom: all.at(-1).getBoundingClientRect().bottom, view: innerHeight };
      });
      assert.ok(first.count < 200, `${first.count} tiles built at once at ${width}`);
      assert.ok(first.lastBottom > first.view, `the tiles built at once fill the view at ${width}`);
      await allThere(q);
      await q.closeAll();
    }
    // Home from a site is built while the view is still the toolbar's strip;
    // the tiles built at once fill the screen it then grows to.
    const strip = await page(withPin({ state: { sites } }), { width: 1100, height: 56, screen: { width: 1100, height: 760 } });
    await allThere(strip);
    const fromStrip = await strip.evaluate(() => {
      // Cancel on the PIN prompt builds home anew, at once.
      document.querySelector('.top-actions button:not(.square)').click();
      document.querySelector('main.screen button.secondary').click();
      const all = [...document.querySelectorAll('.tile')];
      return { count: all.length, lastBottom: all.at(-1).getBoundingClientRect().bottom };
    });
    assert.ok(fromStrip.count < 200 && fromStrip.lastBottom > 760, `${fromStrip.count} tiles, the last ending at ${fromStrip.lastBottom}`);
    await strip.closeAll();
    const p = await page(withPin({ state: { sites } }), { width: 1100, height: 760 });
    await allThere(p);
    // Rebuilt twice before the rest arrived, and left for the PIN screen and
    // back meanwhile: every tile still comes once and in its place.
    await p.evaluate(() => {
      for (let i = 0; i < 2; i += 1) {
        document.querySelector('.top-actions button:not(.square)').click();
        document.querySelector('main.screen button.secondary').click();
      }
    });
    await allThere(p);
    await p.evaluate(() => document.querySelector('.top-actions button:not(.square)').click());
    await p.click('button.secondary');
    await allThere(p);
    assert.deepEqual(p.problems, []);
    await p.closeAll();
  });

  test('a rebuild while scrolled down keeps the place: the tiles reach past the view at once', async () => {
    const p = await page(withPin({ state: { sites }, update: { version: '2.0.0' }, hold: ['check_update'] }), { width: 1100, height: 760 });
    await allThere(p);
    await p.evaluate(() => scrollTo(0, 2000));
    const before = await p.evaluate(() => Math.round(scrollY));
    // An update found late rebuilds the screen.
    const after = await p.evaluate(async () => {
      window.__host.release('check_update');
      while (!document.querySelector('main.home .card.update')) await new Promise((r) => setTimeout(r, 0));
      const all = [...document.querySelectorAll('.tile')];
      return { scrollY: Math.round(scrollY), count: all.length, lastBottom: all.at(-1).getBoundingClientRect().bottom, view: innerHeight };
    });
    assert.equal(before, 2000);
    assert.equal(after.scrollY, before);
    assert.ok(after.count < 200 && after.lastBottom > after.view, `${after.count} tiles, the last ending at ${after.lastBottom}`);
    await allThere(p);
    await p.closeAll();
  });
});

describe('browsing and blocked', () => {
  // Nothing is drawn anew while the tapped site loads: the home screen stays
  // until the host's first word about it, whichever that is; a screen the
  // child opens meanwhile is not taken over by a late report.
  test('a tapped tile leaves home as it is until the host reports the site, a card or a dialog', async () => {
    const page_ = { url: SITES[0].url, host: SITES[0].domain, loading: true };
    for (const [word, send, selector] of [
      ['its page', (p) => p.evaluate((e) => window.__brindleEvent('page', e), page_), 'nav.toolbar .spinner'],
      ['refused', (p) => p.evaluate(() => window.__brindleEvent('blocked', 'games.example.net', { url: 'https://games.example.net/', shown: 'games.example.net' })), '.under-toolbar .not-opened'],
      ['unreachable', (p) => p.evaluate((e) => window.__brindleEvent('unreachable', e), page_), '.under-toolbar .not-opened'],
      ['a dialog', (p) => p.evaluate(() => window.__host.openDialog({ id: 1, text: 'Hello' })), 'form.dialog'],
    ]) {
      const p = await page(withPin({ reportSites: false }));
      await p.click('.tile >> nth=0');
      await p.waitForTimeout(150);
      assert.equal(await p.locator('main.home').count(), 1, word);
      assert.deepEqual(await calls(p, 'show_interface'), [{ full: true }], word);
      await send(p);
      await p.waitForSelector(selector);
      await p.closeAll();
    }
    const p = await page(withPin({ reportSites: false }));
    await p.click('.tile >> nth=0');
    await p.click('.top-actions button:not(.square)');
    await p.evaluate((e) => window.__brindleEvent('page', e), page_);
    await p.waitForTimeout(50);
    assert.equal(await p.locator('#pin').count(), 1);
    await p.closeAll();
  });

  // The site's engine process starts while the tap is on its way: once per
  // home screen, whichever comes first; the parent's buttons start nothing.
  test('the pointer over a tile, a press on one or the keyboard on one asks the host to prepare, once per screen', async () => {
    for (const [how, act] of [
      ['pointer over', (p) => p.hover('.tile >> nth=1')],
      ['press', (p) => p.dispatchEvent('.tile >> nth=0', 'pointerdown', { bubbles: true })],
      ['keyboard', (p) => p.focus('.tile >> nth=2')],
    ]) {
      const p = await page(withPin());
      await p.hover('.top-actions button:not(.square)');
      await p.focus('.top-actions button.square');
      assert.equal((await calls(p, 'prepare_site')).length, 0, how);
      await act(p);
      await p.hover('.tile >> nth=0');
      await p.focus('.tile >> nth=1');
      assert.equal((await calls(p, 'prepare_site')).length, 1, how);
      await p.click('.tile >> nth=0');
      await p.click('nav.toolbar button[aria-label=Home]');
      await p.hover('.tile >> nth=2');
      assert.equal((await calls(p, 'prepare_site')).length, 2, `${how}, the next home screen`);
      await p.closeAll();
    }
  });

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
    await p.click('button[aria-label="Home"]');
    await p.waitForSelector('main.home');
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
    // The strip above says why, as the card does: refused, not broken.
    assert.equal(await text(p, '.toolbar .where .state'), 'Not in your list');
    assert.equal(await p.locator('.toolbar .where .dot:not(.hollow)').count(), 0);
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

describe('a page that cannot load', () => {
  const FAILED = { url: 'https://wildlife.example.org/big-cats', host: 'wildlife.example.org' };
  const unreachable = (p, payload = FAILED) => p.evaluate((x) => window.__brindleEvent('unreachable', x), payload);
  const TITLE = ".card h1:has-text(\"This site can't be opened right now\")";

  test('while browsing: the toolbar says "not opened" above a calm card; Home goes home', async () => {
    const p = await page(withPin());
    await p.click('.tile >> nth=0');
    await unreachable(p);
    await p.waitForSelector(TITLE);
    assert.deepEqual((await calls(p, 'show_interface')).at(-1), { full: true });
    assert.equal(await text(p, '.card .blocked-host'), 'wildlife.example.org');
    assert.equal(await p.locator('.card p >> nth=1').innerText(), 'It may be down for a moment, or this computer may be offline. Please try again in a little while.');
    assert.equal(await text(p, '.toolbar .where .host'), 'wildlife.example.org');
    assert.equal(await text(p, '.toolbar .where .state'), "Couldn't open");
    assert.equal(await p.locator('.toolbar .where .ok, .toolbar .where .dot:not(.hollow), .toolbar .spinner').count(), 0);
    assert.equal((await p.locator('nav.toolbar').boundingBox()).height, 56);
    assert.deepEqual(await p.locator('.card .row button').evaluateAll((bs) => bs.map((b) => [b.className, b.innerText])), [
      ['primary', 'Try again'],
      ['secondary', 'Home'],
    ]);
    await p.click('.card button:has-text("Home")');
    await p.waitForSelector('main.home');
    assert.deepEqual((await calls(p, 'navigate')).at(-1), { action: 'home' });
    assert.deepEqual(p.problems, []);
    await p.closeAll();
  });

  test('a site that does not answer in time: its own words, the same buttons; without a reason, the usual card', async () => {
    const p = await page(withPin());
    await p.click('.tile >> nth=0');
    await unreachable(p, { ...FAILED, reason: 'timeout' });
    await p.waitForSelector('.card h1:has-text("This site is taking too long to answer")');
    assert.equal(await p.locator('.card p >> nth=1').innerText(), 'It may be busy. You can try again or go home.');
    assert.deepEqual(await p.locator('.card .row button').allInnerTexts(), ['Try again', 'Home']);
    await unreachable(p, { ...FAILED, reason: 'something new' });
    await p.waitForSelector(TITLE);
    await p.closeAll();
  });

  test('heard only while browsing or on its own card; a blocked event replaces it', async () => {
    const p = await page(withPin());
    for (const [where, reach] of [
      ['home', async () => {}],
      ['PIN prompt', () => p.click('button:has-text("Parent")')],
      ['manage', () => p.fill('#pin', '1234').then(() => p.click('button[type=submit]')).then(() => p.waitForSelector('#addr'))],
      ['blocked', async () => {
        await p.click('button:has-text("Done")');
        await p.click('.tile >> nth=0');
        await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'));
        await p.waitForSelector('.blocked-host');
      }],
    ]) {
      await reach();
      const before = await p.locator('#app').innerHTML();
      await unreachable(p);
      assert.equal(await p.locator('#app').innerHTML(), before, where);
    }
    await p.click('button:has-text("Back to the page")');
    await unreachable(p);
    await p.waitForSelector(TITLE);
    await unreachable(p, { url: 'https://stories.example.net/', host: 'stories.example.net' });
    assert.equal(await text(p, '.card .blocked-host'), 'stories.example.net');
    await p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'));
    await p.waitForSelector('.blocked-host:has-text("ads.example.com")');
    await p.closeAll();
  });

  test('Back shows the page the child had, or goes home when none had loaded', async () => {
    const p = await page(withPin());
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/owls', host: 'wildlife.example.org', loading: false }));
    await unreachable(p);
    await p.click('nav.toolbar button[aria-label="Back"]');
    await p.waitForSelector('nav.toolbar:only-child');
    assert.equal(await p.getAttribute('.where', 'title'), 'https://wildlife.example.org/owls');
    assert.deepEqual(await calls(p, 'navigate'), []);

    // The first page of a tile never loaded: back is home, where the tile was.
    await p.click('button[aria-label="Home"]');
    await p.click('.tile >> nth=1');
    await unreachable(p, { url: SITES[1].url, host: SITES[1].domain });
    await p.click('nav.toolbar button[aria-label="Back"]');
    await p.waitForSelector('main.home');
    await p.closeAll();
  });

  for (const [how, press] of [
    ['Try again', '.card button:has-text("Try again")'],
    ['the toolbar\'s Reload', 'nav.toolbar button[aria-label="Reload"]'],
  ]) {
    test(`${how} opens the address again with the spinner; a refusal leads to the blocked card`, async () => {
      const p = await page(withPin());
      await p.click('.tile >> nth=0');
      await unreachable(p);
      await p.click(press);
      await p.waitForSelector('nav.toolbar .spinner');
      assert.deepEqual((await calls(p, 'open_site')).at(-1), { url: FAILED.url });
      assert.deepEqual((await calls(p, 'show_interface')).at(-1), { full: false });

      await unreachable(p);
      await p.evaluate(() => (window.__host.fail.open_site = 'not_in_list'));
      await p.click(press);
      await p.waitForSelector('.blocked-host:has-text("wildlife.example.org")');
      assert.deepEqual(await p.locator('.row button').allInnerTexts(), ['Home']);
      await p.closeAll();
    });
  }
});

// The maker's page opens in the system browser, which goes anywhere: it is
// the parent's, on the parent's screen. The child's screens carry neither
// the bird nor a link that would only lead to a PIN wall.
describe("the maker's page", () => {
  const FOOTER_LINK = 'footer.brand a';

  test("the child's screens have no link to it", async () => {
    const p = await page(withPin());
    assert.equal(await p.locator('footer.brand').count(), 1);
    assert.equal(await p.locator(`${FOOTER_LINK}, .tool.mark, [aria-label*="Sandpiper"]`).count(), 0);
    await p.click('.tile >> nth=0');
    await p.evaluate(() => window.__brindleEvent('page', { url: 'https://wildlife.example.org/', host: 'wildlife.example.org', loading: false }));
    await p.waitForSelector('.where .host');
    assert.equal(await p.locator('nav.toolbar svg').count(), await p.locator('nav.toolbar button').count());
    assert.deepEqual(await p.locator('nav.toolbar button').evaluateAll((bs) => bs.map((b) => b.getAttribute('aria-label'))), ['Back', 'Forward', 'Reload', 'Home']);
    await p.closeAll();
  });

  test('manage opens it at once with the PIN it holds; welcome, with no PIN yet, has no link', async () => {
    const p = await page(withPin());
    await unlockManage(p);
    await p.click(FOOTER_LINK);
    await p.waitForFunction(() => window.__host.callsOf('open_sandpiper').length === 1);
    assert.deepEqual(await calls(p, 'open_sandpiper'), [{ pin: '1234' }]);
    assert.ok(await p.isVisible('#addr'));
    await p.closeAll();

    const q = await page({});
    assert.equal(await text(q, 'footer.brand p >> nth=1'), 'Protect your phone too \u2192 Sandpiper for Android and iOS');
    assert.equal(await q.locator('footer.brand a').count(), 0);
    await q.closeAll();
  });
});

describe('update banner', () => {
  test('ready, then installing without a button, then failed for good', async () => {
    const p = await page(withPin({ update: { version: '0.3.0' }, installFails: true, hold: ['install_update'] }));
    await p.waitForSelector('.card.update:has-text("A new version of Brindle (0.3.0) is ready.")');
    await p.click('button:has-text("Update now")');
    await p.waitForSelector('.card.update:has-text("Downloading the update…")');
    assert.equal(await p.locator('.card.update button').count(), 0);
    await p.evaluate(() => window.__host.release('install_update'));
    await p.waitForSelector('.card.update:has-text("The update didn\'t work.")');
    assert.equal(await p.locator('.card.update button').count(), 0);
    // No green dot for bad news.
    assert.equal(await p.locator('.card.update .dot.hollow').count(), 1);
    assert.equal((await calls(p, 'install_update')).length, 1);
    await p.closeAll();
  });

  test('the share downloaded moves the bar in place, is heard at each quarter, then the install', async () => {
    const p = await page(withPin({ update: { version: '0.3.0' } }));
    await p.waitForSelector('.card.update:has-text("is ready")');
    const progress = (payload) => p.evaluate((pl) => window.__brindleEvent('update_progress', pl), payload);
    const meter = () =>
      p.evaluate(() => {
        const banner = document.querySelector('.card.update');
        const bar = banner.querySelector('progress');
        return {
          hidden: banner.querySelector('.update-meter').hidden,
          value: bar.value,
          valuetext: bar.getAttribute('aria-valuetext'),
          shown: banner.querySelector('.update-percent').textContent,
          spoken: banner.querySelector('.update-spoken').textContent,
          line: banner.querySelector('.update-line').textContent,
          live: [banner.getAttribute('role'), banner.getAttribute('aria-live')],
          sameTile: document.querySelector('.tile') === window.__firstTile,
          focused: document.activeElement === window.__firstTile,
        };
      });
    // Before an install is asked for, a report changes nothing.
    await progress({ phase: 'downloading', percent: 40 });
    assert.equal((await meter()).hidden, true);

    await p.click('button:has-text("Update now")');
    await p.waitForSelector('.card.update:has-text("Downloading the update…")');
    await p.evaluate(() => {
      window.__firstTile = document.querySelector('.tile');
      window.__firstTile.focus();
    });
    assert.deepEqual(await meter(), {
      hidden: false, value: 0, valuetext: '0%', shown: '0%', spoken: '',
      line: 'Downloading the update…', live: ['status', 'polite'], sameTile: true, focused: true,
    });

    // Each report moves the bar; the quarter heard changes only at 25, 50...
    const steps = [
      [{ phase: 'downloading', percent: 10 }, 10, ''],
      [{ phase: 'downloading', percent: 30 }, 30, '25%'],
      [{ phase: 'downloading', percent: 20 }, 30, '25%'], // never backwards
      [{ phase: 'downloading', percent: 150 }, 30, '25%'], // not a share
      [{ phase: 'downloading', percent: 'x' }, 30, '25%'],
      [{ phase: 'elsewhere' }, 30, '25%'],
      [null, 30, '25%'],
      [{ phase: 'downloading', percent: 49 }, 49, '25%'],
      [{ phase: 'downloading', percent: 77 }, 77, '75%'],
    ];
    for (const [payload, value, spoken] of steps) {
      await progress(payload);
      const now = await meter();
      assert.deepEqual([now.value, now.shown, now.spoken], [value, `${value}%`, spoken], JSON.stringify(payload));
      // In place: the tiles and the focus stay as they were.
      assert.ok(now.sameTile && now.focused, JSON.stringify(payload));
    }

    await progress({ phase: 'installing', percent: 100 });
    await p.waitForSelector('.card.update:has-text("Updating… Brindle will restart.")');
    await progress({ phase: 'downloading', percent: 90 });
    const installing = await meter();
    assert.equal(installing.hidden, true);
    assert.ok(installing.sameTile && installing.focused);
    assert.deepEqual(p.problems, []);
    await p.closeAll();
  });

  test('an offer withdrawn before the install takes the banner away', async () => {
    const p = await page(withPin({ update: { version: '0.3.0' }, installWithdrawn: true, hold: ['install_update'] }));
    await p.click('button:has-text("Update now")');
    await p.waitForSelector('.card.update:has-text("Downloading the update…")');
    await p.evaluate(() => window.__host.release('install_update'));
    await p.waitForSelector('.card.update', { state: 'detached' });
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
