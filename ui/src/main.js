// The start sequence: snapshot, language, events, first screen, update check.
// Before any of it the page stops taking drops and the context menu, and
// tells the host its look.
import { api } from './bridge.js';
import { chooseLanguage, tr } from './i18n.js';
import { applyAppearance, followSystemScheme, setDefaults } from './appearance.js';
import { onBlockedEvent, onCloseRequested, onDialogClosedEvent, onDialogEvent, onPageEvent, onUnreachableEvent } from './app.js';
import { onUpdateProgress } from './screens/update-banner.js';
import { keepSnapshot, setBanner, showScreen } from './screen-state.js';
import { refuseDropsAndMenu } from './drops-and-menu.js';
import { onAllowanceEvent } from './allowance.js';

refuseDropsAndMenu();
followSystemScheme();
// The root attributes are set already (first-paint.js); this tells the host
// the theme and the background as early as the page can.
applyAppearance();

// The page's own face, loaded before the first screen is drawn. Text laid
// out with a stand-in face is not always laid out again when the face
// arrives: tiles below the fold kept the wider stand-in's measure after a
// reload. A face that cannot load holds the start up for a moment at most.
function pageFace() {
  const loads = ['400', '600'].map((weight) =>
    document.fonts.load(`${weight} 1rem "Outfit Variable"`, 'Aa\u0105'),
  );
  return Promise.race([Promise.allSettled(loads), new Promise((resolve) => setTimeout(resolve, 3000))]);
}

async function start() {
  const face = pageFace();
  let snapshot;
  try {
    snapshot = await api.getState();
  } catch {
    return; // without a snapshot there is nothing true to show
  }
  await face;
  keepSnapshot(snapshot);
  if (snapshot.policy) {
    setDefaults(snapshot.policy);
    applyAppearance();
  }
  chooseLanguage(snapshot.language);
  document.title = tr('appName');
  api.onPage(onPageEvent);
  api.onBlocked(onBlockedEvent);
  api.onUnreachable(onUnreachableEvent);
  api.onDialog(onDialogEvent);
  api.onDialogClosed(onDialogClosedEvent);
  api.onCloseRequested(onCloseRequested);
  api.onAllowance(onAllowanceEvent);
  api.onUpdateProgress(onUpdateProgress);
  // A broken system policy locks the PIN too: no welcome screen then, where
  // a child could choose one; home says what is wrong.
  showScreen(snapshot.hasPin || snapshot.policy?.invalid ? 'home' : 'welcome');
  api.checkUpdate().then(
    (record) => {
      if (record && typeof record.version === 'string') setBanner({ version: record.version, status: 'ready' });
    },
    () => {},
  );
}

start();
