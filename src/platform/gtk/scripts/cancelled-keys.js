// Runs in the shell's isolated script world of the top frame only. WebKitGTK hands a key
// back to the window for its shortcuts only when the page did not cancel it, so a page
// that cancels every key would switch off Quit, Close Window and Full Screen. This
// listener, registered before any of the page's own, waits until the page has seen the
// key and then tells the shell which keys the page cancelled, as GTK accelerator names.
// Only keys the user pressed count: a page can make up and dispatch key events of its
// own, and cancelling a made-up Ctrl+Q must not quit the app. isTrusted is read in this
// world, where the page cannot redefine it.
(function () {
    const handler = window.webkit.messageHandlers.cancelledKey;
    const post = handler.postMessage.bind(handler);
    const later = window.setTimeout.bind(window);
    window.addEventListener(
        'keydown',
        (event) => {
            if (!event.isTrusted) {
                return;
            }
            later(() => {
                if (!event.defaultPrevented) {
                    return;
                }
                const modifiers =
                    (event.ctrlKey ? '<Control>' : '') +
                    (event.shiftKey ? '<Shift>' : '') +
                    (event.altKey ? '<Alt>' : '') +
                    (event.metaKey ? '<Meta>' : '');
                post(modifiers + event.key);
            }, 0);
        },
        true,
    );
})();
