// The start sequence: snapshot, language, look, events, first screen, update check.
import { api } from './bridge.js';
import { chooseLanguage, tr } from './i18n.js';
import { applyAppearance, followSystemScheme } from './appearance.js';
import { keepSnapshot, onBlockedEvent, onPageEvent, setBanner, showScreen } from './app.js';

followSystemScheme();

async function start() {
  let snapshot;
  try {
    snapshot = await api.getState();
  } catch {
    return; // without a snapshot there is nothing true to show
  }
  keepSnapshot(snapshot);
  chooseLanguage(snapshot.language);
  applyAppearance();
  document.title = tr('appName');
  api.onPage(onPageEvent);
  api.onBlocked(onBlockedEvent);
  showScreen(snapshot.hasPin ? 'home' : 'welcome');
  api.checkUpdate().then(
    (record) => {
      if (record && typeof record.version === 'string') setBanner({ version: record.version, status: 'ready' });
    },
    () => {},
  );
}

start();
