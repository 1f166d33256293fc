// Debian's chromium driven by playwright-core, showing the built page with
// the fake host. Nothing is downloaded; the profile is a fresh temporary one.
import { chromium } from 'playwright-core';
import { distDir } from './dist.mjs';
import { serve } from './server.mjs';
import { installFakeHost } from './fake-host.js';
import { DEFAULT_WEEKEND, EXTRA_CHOICES, MAX_MINUTES, STEP_MINUTES } from '../../src/allowance-rules.js';

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function startBrowser() {
  const server = await serve(distDir());
  // launch() gives the browser a fresh temporary --user-data-dir of its own.
  const browser = await chromium.launch({
    executablePath: process.env.BRINDLE_CHROMIUM ?? '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
    headless: true,
  });
  return {
    url: server.url,
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// Opens the page in a context of its own (own storage, scheme and size).
// `config` goes to the fake host: state, pin, fail, update, languages, ...
// With `clock`, the page's timers run on playwright's clock (page.clock).
export async function openPage(env, config = {}, { width = 1100, height = 760, screen, colorScheme = 'light', locale = 'en-GB', clock = false } = {}) {
  const context = await env.browser.newContext({ viewport: { width, height }, screen, colorScheme, locale });
  const page = await context.newPage();
  if (clock) await page.clock.install();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  const rules = { stepMinutes: STEP_MINUTES, maxMinutes: MAX_MINUTES, extraChoices: EXTRA_CHOICES, weekend: DEFAULT_WEEKEND };
  await page.addInitScript(installFakeHost, { ...config, rules });
  await page.goto(env.url);
  page.problems = problems;
  page.host = (fn, arg) => page.evaluate(fn, arg);
  page.closeAll = () => context.close();
  return page;
}

export const calls = (page, command) => page.evaluate((c) => window.__host.callsOf(c), command);
