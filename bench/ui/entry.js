// The page as shipped, plus a handle for the measuring script to re-render.
import '../../ui/src/main.js';
import { render, showScreen, state } from '../../ui/src/app.js';

window.__bench = { render, showScreen, state };
