// A scripted stand-in for the host, injected before the page's own script.
// It keeps a small state like the real command layer and records every call.
// Runs inside the page: no imports, no closures over test code. The daily
// time's rules come in `config.rules`, the page's own (allowance-rules.js).
export function installFakeHost(config) {
  const rules = config.rules;
  const host = {
    state: { sites: [], hasPin: false, language: null, lockedSeconds: 0, requestCount: 0, kioskOnDesktop: false, policy: null, allowance: null, weekendDays: rules.weekend, ...(config.state ?? {}) },
    // The child's requests, oldest first, as the host keeps them.
    requests: structuredClone(config.requests ?? []),
    now: config.now ?? Math.floor(Date.now() / 1000), // seconds, for the times of requests
    // A PIN given as its digits is never whole in the page's scripts, so a
    // test can look for copies the page itself made.
    pin: Array.isArray(config.pin) ? config.pin.join('') : config.pin ?? (config.state?.hasPin ? '1234' : null),
    wrongInARow: 0,
    fail: config.fail ?? {}, // command -> failure string, answered every time
    failOnce: config.failOnce ?? {}, // command -> failure string, answered once
    update: config.update ?? null,
    installFails: config.installFails ?? false,
    // The offer is gone by the time the install asks again.
    installWithdrawn: config.installWithdrawn ?? false,
    hold: new Set(config.hold ?? []), // commands whose answer waits for release(command)
    reportSites: config.reportSites ?? true, // a site opened is reported loading at once
    held: [],
    calls: [],
    themes: [],
    backgrounds: [], // the background of each theme message
    dialogs: new Set(), // ids of the site dialogs waiting for an answer
  };
  window.__host = host;
  // The parent screens' seconds made shorter, as the test binary does.
  if (config.idleSecondMs !== undefined) window.__brindleIdleSecondMs = config.idleSecondMs;
  host.callsOf = (command) => host.calls.filter((call) => call.command === command).map((call) => call.args);
  // Plays a site's dialog: it waits for an answer until answered or closed.
  host.openDialog = (dialog) => {
    const full = { kind: 'alert', host: 'maths.example.com', text: '', value: '', repeated: 1, ...dialog };
    host.dialogs.add(full.id);
    window.__brindleEvent('dialog', full);
  };
  host.closeDialog = (id) => {
    host.dialogs.delete(id);
    window.__brindleEvent('dialog_closed', { id });
  };
  host.release = (command) => {
    const waiting = host.held.filter((item) => item.command === command);
    host.held = host.held.filter((item) => item.command !== command);
    waiting.forEach((item) => item.run());
  };

  if (config.languages) {
    Object.defineProperty(Navigator.prototype, 'languages', { get: () => config.languages });
    Object.defineProperty(Navigator.prototype, 'language', { get: () => config.languages[0] });
  }
  if (config.storage) {
    for (const [key, value] of Object.entries(config.storage)) localStorage.setItem(key, value);
  }
  if (config.watchFirstBody) {
    new MutationObserver((records, observer) => {
      if (!document.body) return;
      observer.disconnect();
      const root = document.documentElement;
      window.__firstBody = { theme: root.dataset.theme, skin: root.dataset.skin, moduleRan: typeof window.__brindleEvent === 'function' };
    }).observe(document, { childList: true, subtree: true });
  }
  if (config.brokenStorage) {
    const refuse = () => {
      throw new DOMException('denied', 'SecurityError');
    };
    Storage.prototype.getItem = refuse;
    Storage.prototype.setItem = refuse;
    Storage.prototype.removeItem = refuse;
  }

  const verify = (pin) => {
    if (host.state.lockedSeconds > 0) throw 'pin_locked';
    if (host.pin === null) throw 'pin_not_set';
    if (pin !== host.pin) {
      host.wrongInARow += 1;
      if (host.wrongInARow >= 5) {
        host.wrongInARow = 0;
        host.state.lockedSeconds = 60;
        throw 'pin_locked';
      }
      throw 'pin_wrong';
    }
    host.wrongInARow = 0;
  };
  const pinFormat = (pin) => {
    if (!/^[0-9]{4,8}$/.test(pin)) throw 'pin_format';
  };

  const countRequests = () => {
    host.state.requestCount = host.requests.length;
  };
  countRequests();
  const within = (domain, saved) => domain === saved || domain.endsWith(`.${saved}`);

  const commands = {
    ask_parent: ({ url, from }) => {
      let parsed;
      try {
        parsed = new URL(url);
      } catch {
        throw 'address_invalid';
      }
      if (!/^https?:$/.test(parsed.protocol)) throw 'address_not_web';
      const domain = parsed.hostname.replace(/^www\./, '');
      if (host.state.sites.some((site) => within(domain, site.domain))) return null;
      const saved = host.state.sites.find((site) => from && within(from, site.domain));
      const old = host.requests.find((request) => request.domain === domain);
      host.requests = host.requests.filter((request) => request !== old);
      host.requests.push({
        domain,
        shown: domain,
        url: parsed.href,
        from: saved?.domain ?? null,
        count: (old?.count ?? 0) + 1,
        first: old?.first ?? host.now,
        last: host.now,
      });
      if (host.requests.length > 50) host.requests.shift();
      countRequests();
      return null;
    },
    list_requests: ({ pin }) => {
      verify(pin);
      return structuredClone(host.requests).reverse();
    },
    dismiss_request: ({ pin, domain }) => {
      verify(pin);
      host.requests = host.requests.filter((request) => request.domain !== domain);
      countRequests();
      return null;
    },
    dismiss_all_requests: ({ pin }) => {
      verify(pin);
      host.requests = [];
      countRequests();
      return null;
    },
    // Like the real host: each site with its domain as people read it, and
    // the wrong PINs left before the lock-out.
    get_state: () => ({
      ...structuredClone(host.state),
      sites: host.state.sites.map((site) => ({ shown: site.domain, coded: false, ...site })),
      pinTriesLeft: 5 - host.wrongInARow,
    }),
    set_first_pin: ({ pin }) => {
      if (host.pin !== null) throw 'pin_already_set';
      pinFormat(pin);
      host.pin = pin;
      host.state.hasPin = true;
      return null;
    },
    check_pin: ({ pin }) => (verify(pin), null),
    change_pin: ({ pin, newPin }) => {
      verify(pin);
      pinFormat(newPin);
      host.pin = newPin;
      return null;
    },
    add_site: ({ pin, name, address }) => {
      verify(pin);
      const trimmed = address.trim();
      if (trimmed === '') throw 'address_empty';
      let url;
      try {
        url = new URL(/^[a-z]+:/i.test(trimmed) ? trimmed : `https://${trimmed}`);
      } catch {
        throw 'address_invalid';
      }
      if (!/^https?:$/.test(url.protocol)) throw 'address_not_web';
      const domain = url.hostname.replace(/^www\./, '');
      if (!domain.includes('.')) throw 'address_too_broad';
      if (host.state.sites.some((site) => site.domain === domain)) throw 'site_exists';
      if (host.state.sites.length >= 200) throw 'too_many_sites';
      const site = { name: name.trim() || domain, url: url.href, domain };
      host.state.sites.push(site);
      host.requests = host.requests.filter((request) => !within(request.domain, domain));
      countRequests();
      return site;
    },
    remove_site: ({ pin, domain }) => {
      verify(pin);
      host.state.sites = host.state.sites.filter((site) => site.domain !== domain);
      return null;
    },
    set_language: ({ pin, language }) => {
      verify(pin);
      host.state.language = language;
      return null;
    },
    // The daily time, kept roughly as the host does: minutes set, time given
    // today, and what is left.
    set_allowance: ({ pin, on, schoolMinutes, weekendMinutes }) => {
      verify(pin);
      if (on && ![schoolMinutes, weekendMinutes].every((m) => Number.isInteger(m) && m >= 0 && m <= rules.maxMinutes && m % rules.stepMinutes === 0)) throw 'allowance_invalid';
      host.state.allowance = on
        ? { ...(host.state.allowance ?? { usedSeconds: 0, extraMinutes: 0, today: 4, resumeInDays: 1, weekendDays: rules.weekend }), schoolMinutes, weekendMinutes, over: false, notice: false, leftSeconds: schoolMinutes * 60 }
        : null;
      return null;
    },
    give_time: ({ pin, minutes }) => {
      verify(pin);
      if (!host.state.allowance || !rules.extraChoices.includes(minutes)) throw 'allowance_invalid';
      const a = host.state.allowance;
      host.state.allowance = { ...a, extraMinutes: a.extraMinutes + minutes, leftSeconds: a.leftSeconds + minutes * 60, over: false, notice: false };
      return null;
    },
    open_site: ({ url }) => {
      if (host.state.allowance?.over) throw 'time_over';
      if (!host.state.sites.some((site) => url.startsWith(site.url))) throw 'not_in_list';
      return null;
    },
    navigate: ({ action }) => {
      if (action === 'home') host.dialogs.clear();
      return null;
    },
    answer_dialog: ({ id, accept, text }) => {
      // Like the real bridge: arguments of the wrong type get a text, not a code.
      if (!Number.isInteger(id) || id < 0 || typeof accept !== 'boolean' || !(text === null || typeof text === 'string'))
        throw "invalid arguments for command 'answer_dialog'";
      if (!host.dialogs.delete(id)) throw 'dialog_gone';
      return null;
    },
    focus_content: () => null,
    prepare_site: () => null,
    show_interface: () => null,
    open_sandpiper: (args) => {
      // Like the real bridge: a missing or non-string PIN never reaches the check.
      if (typeof args?.pin !== 'string') throw "invalid arguments for command 'open_sandpiper': 'pin' must be a string";
      verify(args.pin);
      return null;
    },
    check_update: () => host.update,
    install_update: () => {
      if (host.installFails) throw 'Download request failed with status: 404 Not Found';
      if (host.installWithdrawn) return null;
      return new Promise(() => {}); // the real host restarts and never answers
    },
  };

  window.webkit = {
    messageHandlers: {
      brindle: {
        postMessage(message) {
          if (message.kind === 'theme') {
            host.themes.push(message.theme);
            host.backgrounds.push(message.background);
            return Promise.resolve(null);
          }
          const { command, args } = message;
          host.calls.push({ command, args: structuredClone(args) });
          // As the host: a site opened is reported loading (at its commit,
          // or after a moment at most). Sent straight after the page's own
          // script, so before anything a test sends after the tap.
          const opens = command === 'open_site' && host.reportSites && !host.hold.has(command) &&
            !(command in host.fail) && !(command in host.failOnce) && !host.state.allowance?.over &&
            host.state.sites.some((site) => String(args?.url).startsWith(site.url));
          if (opens) {
            const report = { url: args.url, host: new URL(args.url).hostname, loading: true, canGoBack: false, canGoForward: false };
            queueMicrotask(() => window.__brindleEvent('page', report));
          }
          return new Promise((resolve, reject) => {
            const run = () => {
              try {
                if (command in host.failOnce) {
                  const failure = host.failOnce[command];
                  delete host.failOnce[command];
                  throw failure;
                }
                if (command in host.fail) throw host.fail[command];
                if (!(command in commands)) throw `unknown command ${command}`;
                Promise.resolve(commands[command](args)).then(resolve, (e) => reject(new Error(e)));
              } catch (failure) {
                // The real bridge always rejects with an Error; a bare value
                // plays a broken transport.
                reject(typeof failure === 'string' ? new Error(failure) : failure);
              }
            };
            if (host.hold.has(command)) host.held.push({ command, run });
            else setTimeout(run, 0);
          });
        },
      },
    },
  };
}
