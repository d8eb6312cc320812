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

// Watches the page's frames until stop() is called, which gives the longest gap between
// two of them in milliseconds. Each frame the page draws reaches the window through the
// shell's main thread, and the page draws the next only once the shell took it, so a
// main thread held for a second shows here as a gap of a second; so does the page's own
// script running that long. A counter on the page changes every frame, so that every
// frame is really drawn.
window.watchFrames = function () {
    const counter = document.createElement('div');
    document.body.appendChild(counter);
    let last = performance.now();
    let longest = 0;
    let frames = 0;
    let watching = true;
    const frame = (now) => {
        longest = Math.max(longest, now - last);
        last = now;
        frames++;
        counter.textContent = String(frames);
        if (watching) {
            requestAnimationFrame(frame);
        }
    };
    requestAnimationFrame(frame);
    return {
        stop() {
            watching = false;
            return { longestGap: Math.max(longest, performance.now() - last), frames };
        },
    };
};

// Reports that the page is ready under the given name, then waits until the harness sets
// "go" in /__data: the harness takes its own figures in between.
window.waitForGo = async function (name) {
    await report(name, true);
    while (!(await (await fetch('/__data')).json()).go) {
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
};
