// Evaluated in the shell's isolated script world of the top frame on a real Escape, while a
// document of the app's may hold a pointer lock the shell granted: ends the lock wherever
// it is held, in the top document or in one of its frames of the same origin. Frames of
// other origins are never granted a lock, and cannot be looked into. A document that does
// not hold the lock ignores the call.
(() => {
    const limit = 1000;
    const windows = [window];
    for (let next = 0; next < windows.length; next++) {
        const view = windows[next];
        try {
            view.document.exitPointerLock();
        } catch (error) {
            // Another origin's document.
        }
        for (let index = 0; index < view.length && windows.length < limit; index++) {
            windows.push(view[index]);
        }
    }
})();
