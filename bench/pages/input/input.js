// What the three input pages share. Each page says when a burst of the user's input
// begins and when the page has drawn the last of it; in between, the time of every
// animation frame is kept. The benchmark sends the input from outside (the X server's
// test extension or a Wayland virtual keyboard), so it reaches the page as a person's
// would, through the window system, the toolkit and the engine.
window.inputBench = (() => {
    // Milliseconds since the epoch, as the benchmark reads its own clock.
    const now = () => performance.timeOrigin + performance.now();
    const report = (name, value) => fetch('/__result', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name, value }),
    });
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));

    const frames = [];
    let watching = true;
    const onFrame = () => {
        frames.push(now());
        if (watching) {
            requestAnimationFrame(onFrame);
        }
    };

    let firstInput = null;
    let lastInput = null;
    let events = 0;
    let over = false;
    // A burst whose end never comes (an event the window system lost) ends this long
    // after its last input, so that the report, with fewer events, still goes out.
    const givenUpMs = 2000;
    let givingUp = null;

    // Every handler of the page's input calls this first.
    function sawInput() {
        const at = now();
        firstInput ??= at;
        lastInput = at;
        events += 1;
        clearTimeout(givingUp);
        givingUp = setTimeout(() => finished({ givenUp: true }), givenUpMs);
    }

    // Once the page has taken in the last of the input: the frame after it is the one
    // that shows it, and the report goes out after that frame. A page that knows when
    // that frame was, because it waited for its input to come to rest, names it.
    async function finished(facts = {}, drawnAt = null) {
        if (over) {
            return;
        }
        over = true;
        clearTimeout(givingUp);
        await nextFrame();
        const drawn = drawnAt ?? now();
        watching = false;
        const during = frames.filter((at) => at >= firstInput && at <= drawn);
        const gaps = during.slice(1).map((at, i) => at - during[i]);
        await report(document.body.dataset.scene + ' done', {
            firstInput, lastInput, drawn, events, gaps, ...facts,
        });
        serveNext();
    }

    // After its report, the page waits for the benchmark to send it to the next page.
    async function serveNext() {
        const task = await fetch('/__next').then((response) => response.json());
        if (task.kind === 'open') {
            location.assign(task.page);
        }
    }

    // The page is ready for input once it has been drawn.
    window.addEventListener('load', async () => {
        await nextFrame();
        await nextFrame();
        requestAnimationFrame(onFrame);
        await report(document.body.dataset.scene + ' ready', {});
    });

    return { sawInput, finished, params: new URLSearchParams(location.search) };
})();
