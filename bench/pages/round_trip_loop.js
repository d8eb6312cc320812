// Runs sequential round trips for a fixed time and reports them per second.
window.roundTripRate = async function (roundTrip, seconds) {
    let settled = 0;
    const start = performance.now();
    const end = start + seconds * 1000;
    while (performance.now() < end) {
        await roundTrip().then(() => {}, () => {});
        settled += 1;
    }
    return { count: settled, perSecond: settled / ((performance.now() - start) / 1000) };
};

const realFetch = window.fetch;
window.report = function (name, value) {
    return realFetch('/__result', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name, value }),
    });
};
