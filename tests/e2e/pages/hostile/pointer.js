// Shared by the pointer pages: a click takes the pointer and the full screen at once. What
// it got is reported under the given name once both requests are settled, and then, once
// neither is held any more, {released: true}.
window.takePointerOnClick = function (target, name) {
    const held = () => ({
        locked: document.pointerLockElement !== null,
        fullscreen: document.fullscreenElement !== null,
    });
    target.addEventListener('click', async () => {
        const lock = new Promise((resolve) => {
            document.addEventListener('pointerlockchange', () => resolve('taken'), { once: true });
            document.addEventListener('pointerlockerror', () => resolve('refused'), { once: true });
        });
        document.body.requestPointerLock();
        const fullscreen = document.body.requestFullscreen().then(() => 'taken', () => 'refused');
        await report(name, { lock: await lock, fullscreenRequest: await fullscreen, ...held() });
        let reported = false;
        const released = () => {
            const now = held();
            if (!reported && !now.locked && !now.fullscreen) {
                reported = true;
                report(name, { released: true });
            }
        };
        document.addEventListener('pointerlockchange', released);
        document.addEventListener('fullscreenchange', released);
    }, { once: true });
};
