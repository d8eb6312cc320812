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
