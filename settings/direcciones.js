// Settings of the installation, not of a park: the same for every park that
// runs this build. The origins all come from its one setting.
import { NUBE } from '../rules/instalacion.js';

// Host name of the web version (the backend serves it), shown inside the
// desktop program.
export const HOST_WEB = new URL(NUBE).host;

// Home page of the payment provider's dashboard, opened from the settings.
export const PANEL_STRIPE = 'https://dashboard.stripe.com/';
