// A site's own dialogs, shown as the page's card: what it shows, how it is
// answered from the pointer and the keyboard, and where it is heard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { calls, pageSuite, text } from '../support/page-suite.mjs';
import { withPin } from '../support/fixtures.mjs';

const { page } = pageSuite();

const LOADED = { url: 'https://maths.example.com/quiz', host: 'maths.example.com', loading: false };
const MARKUP = 'Well <b>done</b>!\n<img src=x onerror="window.__injected=1">';

async function browsing(config = {}) {
  const p = await page(withPin(config));
  await p.click('.tile >> nth=1');
  await p.evaluate((x) => window.__brindleEvent('page', x), LOADED);
  return p;
}
const openDialog = (p, dialog) => p.evaluate((d) => window.__host.openDialog(d), dialog);
const buttons = (p) => p.locator('.card.dialog button').evaluateAll((bs) => bs.map((b) => [b.className, b.innerText]));

// kind, what the site sent, the buttons, what has the focus, how the child
// answers, the answer sent.
const CASES = [
  ['alert', { text: MARKUP }, [['primary', 'OK']], 'OK', (p) => p.keyboard.press('Escape'), { accept: true, text: null }],
  ['alert', { text: MARKUP }, [['primary', 'OK']], 'OK', (p) => p.keyboard.press('Enter'), { accept: true, text: null }],
  ['confirm', { text: 'Start again?' }, [['primary', 'OK'], ['secondary', 'Cancel']], 'OK', (p) => p.keyboard.press('Escape'), { accept: false, text: null }],
  ['confirm', { text: 'Start again?' }, [['primary', 'OK'], ['secondary', 'Cancel']], 'OK', (p) => p.keyboard.press('Enter'), { accept: true, text: null }],
  ['confirm', { text: 'Start again?' }, [['primary', 'OK'], ['secondary', 'Cancel']], 'OK', (p) => p.click('button:has-text("Cancel")'), { accept: false, text: null }],
  ['prompt', { text: 'Your name?', value: 'Sam' }, [['primary', 'OK'], ['secondary', 'Cancel']], 'dialog-field', async (p) => {
    await p.keyboard.type('Alex'); // the default text is selected: typing replaces it
    await p.keyboard.press('Enter');
  }, { accept: true, text: 'Alex' }],
  ['prompt', { text: 'Your name?', value: 'Sam' }, [['primary', 'OK'], ['secondary', 'Cancel']], 'dialog-field', (p) => p.keyboard.press('Escape'), { accept: false, text: null }],
  ['leave', { text: 'Your changes will be LOST FOREVER' }, [['primary', 'Leave this page'], ['secondary', 'Stay on this page']], 'Leave this page', (p) => p.keyboard.press('Escape'), { accept: false, text: null }],
  ['leave', { text: '' }, [['primary', 'Leave this page'], ['secondary', 'Stay on this page']], 'Leave this page', (p) => p.click('button:has-text("Leave this page")'), { accept: true, text: null }],
];

test('each kind of dialog: its card, its keys, its answer, then back to the page', async () => {
  const p = await browsing();
  let id = 0;
  for (const [kind, sent, wanted, focus, act, answer] of CASES) {
    id += 1;
    const where = `${kind} #${id}`;
    await openDialog(p, { id, kind, ...sent });
    await p.waitForSelector('.card.dialog');
    assert.deepEqual((await calls(p, 'show_interface')).at(-1), { full: true }, where);
    // Announced as a dialog, by its title and its text.
    const card = p.locator('[role=alertdialog]');
    assert.equal(await p.locator(`#${await card.getAttribute('aria-labelledby')}`).innerText(), 'maths.example.com says', where);
    const said = await p.locator(`#${(await card.getAttribute('aria-describedby')).split(' ')[0]}`).innerText();
    if (kind === 'leave') assert.equal(said, 'Do you want to leave this page? Things you typed here may not be kept.', where);
    else assert.equal(said, sent.text, where); // the markup as text, its line break kept
    assert.equal(await p.locator('.card.dialog b, .card.dialog img').count(), 0, where);
    assert.deepEqual(await buttons(p), wanted, where);
    if (kind === 'prompt') {
      assert.equal(await p.inputValue('#dialog-field'), 'Sam');
      assert.equal(await text(p, 'label[for=dialog-field]'), 'Your answer');
    }
    await p.waitForFunction((f) => (document.activeElement?.id || document.activeElement?.innerText) === f, focus);

    await act(p);
    await p.waitForSelector('nav.toolbar:only-child');
    assert.deepEqual((await calls(p, 'answer_dialog')).at(-1), { id, ...answer }, where);
    assert.deepEqual((await calls(p, 'show_interface')).at(-1), { full: false }, where);
    // The host takes the answer after the call is logged.
    await p.waitForFunction(() => window.__host.dialogs.size === 0, null, { timeout: 3000 }).catch(() => {});
    assert.equal(await p.evaluate(() => window.__host.dialogs.size), 0, where);
  }
  assert.equal(await p.evaluate(() => window.__injected), undefined);
  assert.deepEqual(p.problems, []);
  await p.closeAll();
});

test('a page that keeps asking is offered Home from the third dialog; Home waits for the host', async () => {
  const p = await browsing({ hold: ['navigate'] });
  await openDialog(p, { id: 1, kind: 'confirm', text: 'Again?', repeated: 2 });
  await p.waitForSelector('.card.dialog');
  assert.equal(await p.locator('.card.dialog button:has-text("Home")').count(), 0);

  await openDialog(p, { id: 2, kind: 'confirm', text: 'Again?', repeated: 3 });
  await p.waitForSelector('.card.dialog button:has-text("Home")');
  assert.deepEqual(await buttons(p), [['primary', 'OK'], ['secondary', 'Cancel'], ['secondary', 'Home']]);
  const described = (await p.getAttribute('[role=alertdialog]', 'aria-describedby')).split(' ');
  assert.equal(await text(p, `#${described[1]}`), 'This page keeps asking, again and again. You can go home instead.');

  // The host closes the dialog on its way home: the card stays until home
  // shows, with no moment of the page in between.
  await p.click('.card.dialog button:has-text("Home")');
  await p.evaluate(() => window.__host.closeDialog(2));
  assert.equal(await p.locator('.card.dialog').count(), 1);
  assert.deepEqual((await calls(p, 'show_interface')).at(-1), { full: true });
  await p.evaluate(() => window.__host.release('navigate'));
  await p.waitForSelector('main.home');
  assert.deepEqual(await calls(p, 'answer_dialog'), []);
  await p.closeAll();
});

test('dialogs are heard on the page and on a dialog; closed or refused ones return to the page', async () => {
  const p = await browsing();
  // A new dialog replaces the shown one; closing another id changes nothing.
  await openDialog(p, { id: 1, kind: 'alert', text: 'first' });
  await openDialog(p, { id: 2, kind: 'alert', text: 'second' });
  await p.waitForSelector('.dialog-text:has-text("second")');
  await p.evaluate(() => window.__host.closeDialog(1));
  assert.equal(await text(p, '.dialog-text'), 'second');
  await p.evaluate(() => window.__host.closeDialog(2));
  await p.waitForSelector('nav.toolbar:only-child');

  // An answer the host refuses (the dialog went meanwhile) still returns.
  await openDialog(p, { id: 3, kind: 'confirm', text: 'third' });
  await p.waitForSelector('.card.dialog');
  await p.evaluate(() => window.__host.dialogs.clear());
  await p.keyboard.press('Enter');
  await p.waitForSelector('nav.toolbar:only-child');

  // Elsewhere the host answers itself: the blocked card, the PIN prompt, home.
  for (const [where, reach] of [
    ['blocked', () => p.evaluate(() => window.__brindleEvent('blocked', 'ads.example.com'))],
    ['PIN prompt', () => p.click('button:has-text("Parent: add this site")')],
    ['home', async () => {
      await p.click('button:has-text("Cancel")');
      await p.click('button[aria-label="Home"]');
      await p.waitForSelector('main.home');
    }],
  ]) {
    await reach();
    await p.waitForTimeout(50);
    const before = await p.locator('#app').innerHTML();
    await openDialog(p, { id: 10, kind: 'alert', text: 'not now' });
    assert.equal(await p.locator('#app').innerHTML(), before, where);
  }
  assert.deepEqual(p.problems, []);
  await p.closeAll();
});

test('the longest text scrolls inside the card: the buttons stay in view, and the text takes the keyboard', async () => {
  const p = await page(withPin(), { width: 360, height: 520 });
  await p.click('.tile >> nth=1');
  await openDialog(p, { id: 1, kind: 'confirm', text: `${'W'.repeat(150)} ${'Owls can turn their heads. '.repeat(40)}`.slice(0, 1000) });
  await p.waitForFunction(() => document.activeElement?.innerText === 'OK');
  const inView = (selector) => p.locator(selector).evaluate((e) => e.getBoundingClientRect().bottom <= innerHeight);
  assert.equal(await inView('.card.dialog button:has-text("Cancel")'), true);
  // The long word is broken, not spilling sideways.
  assert.ok(await p.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
  await p.keyboard.press('Shift+Tab');
  assert.equal(await p.evaluate(() => document.activeElement?.id), 'dialog-text');
  await p.keyboard.press('End');
  // The engine may scroll smoothly: wait for the text to move.
  await p.waitForFunction(() => document.getElementById('dialog-text').scrollTop > 0);
  await p.closeAll();
});
