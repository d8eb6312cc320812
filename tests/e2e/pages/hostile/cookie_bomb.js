// Shared by the cookie bomb's pages. Once the bomb is stored, every request that carries
// the site's cookies is turned away by the app's server: reports go without them.
window.reportWithoutCookies = function (name, value) {
    return fetch('/__result', {
        method: 'POST',
        credentials: 'omit',
        keepalive: true,
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name, value: value === undefined ? null : value }),
    });
};

window.cookieCount = function () {
    return document.cookie.split('; ').filter(Boolean).length;
};

// Stores 400 cookies of 4 KB each for a year, for this host, or for the whole of the given
// domain; returns how many cookies this document then has.
window.storeCookieBomb = function (domain) {
    const value = 'x'.repeat(4000);
    const scope = domain ? `; Domain=${domain}` : '';
    for (let i = 0; i < 400; i++) {
        document.cookie = `bomb${i}=${value}; Max-Age=31536000; Secure; SameSite=Lax; Path=/${scope}`;
    }
    return cookieCount();
};
