// The main page's first script, a few lines long and loaded apart: it opens
// the device's offline cache and reads the signed-in session with its park
// while the page's larger scripts are still arriving, so that the park is in
// memory by the time the cloud start asks for it.
import { adelantarCache } from './cache.js';

// Screenshots start in demo mode: no cache to read.
if (!location.search.includes('captura')) adelantarCache();
