// The set-up every page test file shares: one browser for the file, started
// before its first test and closed after its last, and the page opened in it
// with the fake host.
import { after, before } from 'node:test';
import { openPage, startBrowser } from './browser.mjs';

export { calls } from './browser.mjs';

// Call once at the top of a test file. `open` gives the page as soon as it
// has loaded; `page` waits for its first screen.
export function pageSuite() {
  let env;
  before(async () => {
    env = await startBrowser();
  });
  after(() => env?.close());
  const open = (config, options) => openPage(env, config, options);
  return {
    open,
    async page(config, options) {
      const p = await open(config, options);
      await p.waitForSelector('#app > *');
      return p;
    },
  };
}

export const text = (p, selector) => p.locator(selector).innerText();

// From home to the manage screen with the parent's PIN (the fake host's is
// 1234). The parent's button is found by its place, in any language.
export async function unlockManage(p, pin = '1234') {
  await p.click('.top-actions button:not(.square)');
  await p.fill('#pin', pin);
  await p.click('button[type=submit]');
  await p.waitForSelector('#addr');
}
