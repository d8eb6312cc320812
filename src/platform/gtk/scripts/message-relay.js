// Runs in the shell's isolated script world of the top frame only. Relays what the
// page posted through `window.ipc` to the native "ipc" handler, together with the
// address of the document that posted it, read here where the page cannot alter it.
(function () {
    const handler = window.webkit.messageHandlers.ipc;
    const post = handler.postMessage.bind(handler);
    const location = window.location;
    document.addEventListener(
        '__shell_ipc_message__',
        (event) => {
            if (typeof event.detail === 'string') {
                post([location.href, event.detail]);
            }
        },
        true,
    );
})();
