// A stand-in interface page used when the real one is not built: it shows the
// state snapshot and records the host's events, which exercises the bridge.
const bridge = window.webkit.messageHandlers.brindle;
window.__brindleEvents = [];
window.__brindleEvent = (name, payload) => window.__brindleEvents.push([name, payload]);
bridge.postMessage({ kind: 'invoke', command: 'get_state', args: {} }).then(
  (state) => { document.getElementById('state').textContent = JSON.stringify(state); },
  (error) => { document.getElementById('state').textContent = String(error.message); });
