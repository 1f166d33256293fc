// The page as shipped, plus a handle for the measuring script to re-render.
import '../../ui/src/main.js';
import { openWithPin, render, showScreen, state } from '../../ui/src/app.js';

window.__bench = { openWithPin, render, showScreen, state };
