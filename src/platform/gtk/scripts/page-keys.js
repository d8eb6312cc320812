// Runs in a script world of the shell's own in every frame, of whatever origin, so that it
// sees the keys the user presses wherever the focus is: key events go to the focused
// frame's document only, and never reach the top frame's window. WebKitGTK hands a key
// back to the window for its shortcuts only when the page did not take it, and tells the
// window nothing else about what the page did with it. This listener, registered before
// any of the page's own, waits until the page has seen the key and then tells the shell:
// every key the page cancelled, so that Quit, Close Window and Full Screen work all the
// same, and every other key that can be a shortcut, so that the history keys work
// in any document, also where the engine takes them for scrolling (its own PDF viewer
// among them) and never hands them back.
// Only keys the user pressed count: a page can make up and dispatch key events of its
// own, and cancelling a made-up Ctrl+Q must not quit the app, nor a made-up Alt+Left go
// back. isTrusted is read in this world, where the page cannot redefine it.
// A frame whose sandbox forbids scripts runs no listener, this one included: keys there
// are never cancelled, and the window's shortcuts get them back from the engine, but the
// history keys do nothing with the focus in such a frame.
(function () {
    const handler = window.webkit.messageHandlers.pageKey;
    const post = handler.postMessage.bind(handler);
    const later = window.setTimeout.bind(window);
    window.addEventListener(
        'keydown',
        (event) => {
            if (!event.isTrusted) {
                return;
            }
            // Only keys that can be a shortcut are worth a message: one held with Ctrl, Alt
            // or Meta, a function key, or a browser key. Plain letters, arrows and the like,
            // which a grid or an editor takes by the hundred while the user types or holds a
            // key, cost nothing here.
            const key = event.key;
            const shortcut =
                event.ctrlKey || event.altKey || event.metaKey ||
                /^F[0-9]{1,2}$/.test(key) || key.startsWith('Browser');
            if (!shortcut) {
                return;
            }
            later(() => {
                const cancelled = event.defaultPrevented;
                post(
                    JSON.stringify({
                        key: event.key,
                        ctrl: event.ctrlKey,
                        shift: event.shiftKey,
                        alt: event.altKey,
                        meta: event.metaKey,
                        cancelled,
                    }),
                );
            }, 0);
        },
        true,
    );
})();
