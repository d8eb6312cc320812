// Runs in the shell's isolated script world of the top frame only. Relays what the
// page posted through `window.ipc` to the native "ipc" handler, together with the
// address of the document that posted it, read here where the page cannot alter it,
// and this launch's invoke key. The key is added here, in a world the page cannot
// reach, so that it never travels in the event the page world dispatches: any
// script of the page can listen for that event. The three travel as one text, the
// address and the key each ended by a line break (neither can hold one): one
// string crosses to the native side faster than an array of three.
//
// The shell answers a call through the engine's reply to its message. The reply, a
// text that names the callback it is for, goes back to the page's bridge as another
// event on this document; the reply of a document that went away reaches nobody.
(function () {
    const invokeKey = __TEMPLATE_invoke_key__;
    const handler = window.webkit.messageHandlers.ipc;
    const post = handler.postMessage.bind(handler);
    const location = window.location;
    const deliver = (answer) => {
        if (typeof answer === 'string') {
            document.dispatchEvent(new CustomEvent('__shell_ipc_answer__', { detail: answer }));
        }
    };
    const ignore = () => {};
    document.addEventListener(
        '__shell_ipc_message__',
        (event) => {
            if (typeof event.detail === 'string') {
                post(location.href + '\n' + invokeKey + '\n' + event.detail).then(deliver, ignore);
            }
        },
        true,
    );
})();
