// Reports a named result from a test page back to the end-to-end harness.
window.report = function (name, value) {
    return fetch('/__result', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name, value: value === undefined ? null : value }),
    });
};
