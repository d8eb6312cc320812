// Reports a named result from a test page back to the end-to-end harness. The request
// outlives the page (keepalive): a report made just before the page navigates away would
// otherwise be cancelled with it, the more often the longer a connection takes to open.
window.report = function (name, value) {
    return fetch('/__result', {
        method: 'POST',
        keepalive: true,
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name, value: value === undefined ? null : value }),
    });
};

// Reports a named result before it returns, for a key listener that must have its report
// at the harness before the shell can act on the key.
window.reportNow = function (name, value) {
    const request = new XMLHttpRequest();
    request.open('POST', '/__result', false);
    request.setRequestHeader('Content-Type', 'application/json');
    request.send(JSON.stringify({ name, value: value === undefined ? null : value }));
};

// Makes every later request of this document to another origin fail, the shell's ipc
// scheme included, as a page's own content security policy would.
window.blockSchemeRequests = function () {
    const policy = document.createElement('meta');
    policy.httpEquiv = 'Content-Security-Policy';
    policy.content = "connect-src 'self'";
    document.head.appendChild(policy);
};

// Ends a hostile page: once its report has reached the harness, the window goes on to a
// fresh page that makes one ordinary call.
window.afterAttack = function (reported) {
    Promise.resolve(reported).then(() => { window.location.href = '/hostile/normal_call.html'; });
};

// The milliseconds one ordinary call takes to settle: a call waits for the shell's main
// thread, so it tells how long the page's last act held the window.
window.timeOrdinaryCall = async function () {
    const started = performance.now();
    await window.__SHELL_INTERNALS__.invoke('plugin:webview|print').catch(() => {});
    return performance.now() - started;
};
