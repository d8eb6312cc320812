// Gives the page `window.ipc.postMessage(text)`. The native message handler lives
// in the shell's own script world, where only the top frame's shell script can
// reach it, so the text travels there as a DOM event on this document. Frames of
// other origins cannot dispatch events on this document, so nothing they post is
// ever taken for a message of the page itself. The event is seen by every listener
// of the page, so it carries the page's own text only: the shell's relay adds the
// invoke key on the other side. What is used here is taken before any script of the
// page runs, so a page that replaces the globals does not change the way.
(function () {
    const apply = Reflect.apply;
    const dispatchEvent = EventTarget.prototype.dispatchEvent;
    const CustomEventType = CustomEvent;
    const target = document;
    Object.defineProperty(window, 'ipc', {
        value: Object.freeze({
            postMessage(message) {
                apply(dispatchEvent, target, [
                    new CustomEventType('__shell_ipc_message__', { detail: message }),
                ]);
            },
        }),
    });
})();
