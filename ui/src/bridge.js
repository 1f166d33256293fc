// The page's only door to the host: invoke a command, hear an event, set the
// window theme. The transport is the "brindle" script message handler; the
// host calls window.__brindleEvent(name, payload[, detail]) to deliver events.

const listeners = new Map(); // event name -> Set of handlers

function post(message) {
  const handler = globalThis.window?.webkit?.messageHandlers?.brindle;
  if (!handler) return Promise.reject('bridge_missing');
  try {
    return Promise.resolve(handler.postMessage(message));
  } catch (error) {
    return Promise.reject(error);
  }
}

// The host rejects with an Error whose message is the failure string; callers
// get that string, so error codes compare as plain text.
function failureOf(error) {
  return error instanceof Error ? error.message : error;
}

export function invoke(command, args = {}) {
  return post({ kind: 'invoke', command, args }).catch((error) => {
    throw failureOf(error);
  });
}

// Handlers receive { event, payload }. Returns the matching unlisten.
export function listen(name, handler) {
  if (!listeners.has(name)) listeners.set(name, new Set());
  listeners.get(name).add(handler);
  return () => unlisten(name, handler);
}

export function unlisten(name, handler) {
  listeners.get(name)?.delete(handler);
}

// `detail` is an optional third part an event may carry besides its payload.
function deliver(name, payload, detail) {
  for (const handler of [...(listeners.get(name) ?? [])]) {
    // One failing handler must not keep the event from the others.
    try {
      handler({ event: name, payload, detail });
    } catch (error) {
      console.error(error);
    }
  }
}

// `background` is the page's own background colour, #rrggbb: the host paints
// the window and both views with it before any page draws.
export function setWindowTheme(theme, background) {
  return post({ kind: 'theme', theme: theme ?? null, background }).catch((error) => {
    throw failureOf(error);
  });
}

if (globalThis.window) window.__brindleEvent = deliver;

// One wrapper per host command; screens call the host through these only.
export const api = {
  getState: () => invoke('get_state'),
  setFirstPin: (pin) => invoke('set_first_pin', { pin }),
  checkPin: (pin) => invoke('check_pin', { pin }),
  changePin: (pin, newPin) => invoke('change_pin', { pin, newPin }),
  addSite: (pin, name, address) => invoke('add_site', { pin, name, address }),
  removeSite: (pin, domain) => invoke('remove_site', { pin, domain }),
  setLanguage: (pin, language) => invoke('set_language', { pin, language }),
  openSite: (url) => invoke('open_site', { url }),
  navigate: (action) => invoke('navigate', { action }),
  showInterface: (full) => invoke('show_interface', { full }),
  openSandpiper: (pin) => invoke('open_sandpiper', { pin }),
  closeProgram: (pin) => invoke('close_program', { pin }),
  checkUpdate: () => invoke('check_update'),
  installUpdate: () => invoke('install_update'),
  // `text` is the typed answer of an accepted prompt, else null.
  answerDialog: (id, accept, text) => invoke('answer_dialog', { id, accept, text }),
  focusContent: () => invoke('focus_content'),
  prepareSite: () => invoke('prepare_site'),
  // The child's request for a refused address; `from` is the host of the
  // page the child was on, or null.
  askParent: (url, from) => invoke('ask_parent', { url, from }),
  listRequests: (pin) => invoke('list_requests', { pin }),
  dismissRequest: (pin, domain) => invoke('dismiss_request', { pin, domain }),
  dismissAllRequests: (pin) => invoke('dismiss_all_requests', { pin }),
  // Minutes per school day and per weekend day; `on` false turns the limit off.
  setAllowance: (pin, on, schoolMinutes, weekendMinutes) =>
    invoke('set_allowance', { pin, on, schoolMinutes, weekendMinutes }),
  giveTime: (pin, minutes) => invoke('give_time', { pin, minutes }),
  onPage: (handler) => listen('page', (event) => handler(event.payload)),
  // The handler also gets the refused address and its host as people read
  // it, when the host sends them.
  onBlocked: (handler) => listen('blocked', (event) => handler(event.payload, event.detail?.url, event.detail?.shown)),
  onUnreachable: (handler) => listen('unreachable', (event) => handler(event.payload)),
  onDialog: (handler) => listen('dialog', (event) => handler(event.payload)),
  onDialogClosed: (handler) => listen('dialog_closed', (event) => handler(event.payload)),
  onCloseRequested: (handler) => listen('close_requested', () => handler()),
  // Today's allowance as the snapshot holds it, when the notice or the end comes.
  onAllowance: (handler) => listen('allowance', (event) => handler(event.payload)),
  onUpdateProgress: (handler) => listen('update_progress', (event) => handler(event.payload)),
};
