// The areas plugged into the frame as the page's start-up does, without the
// start-up itself: for Node tests of screens that go through the registry.
import '../reception/pantallas.js';
import '../parties/pantallas.js';
import '../cafe/pantallas.js';
import '../till/pantallas.js';
import '../settings/pantallas.js';
import '../reservar/pantallas.js';
import '../import/pantallas.js';
