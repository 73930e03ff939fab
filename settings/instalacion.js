// Settings of the installation, not of a park: the same for every park that
// runs this build. Change them here for another installation.

// Host name of the web version, shown inside the desktop program.
export const HOST_WEB = 'app.ostrelbrincamo.es';

// Home page of the payment provider's dashboard, opened from the settings.
export const PANEL_STRIPE = 'https://dashboard.stripe.com/';
