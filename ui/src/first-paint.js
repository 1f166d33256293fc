// A classic script in the document's head, run before the body is parsed:
// the page's first frame is already in the chosen theme and skin, instead of
// light until the module has asked the host for its state.
import { setRootAttributes } from './theme-choice.js';

setRootAttributes();
