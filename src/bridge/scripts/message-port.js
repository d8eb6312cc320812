// Gives the page `window.ipc.postMessage(text)`. The native message handler lives
// in the shell's own script world, where only the top frame's shell script can
// reach it, so the text travels there as a DOM event on this document. Frames of
// other origins cannot dispatch events on this document, so nothing they post is
// ever taken for a message of the page itself. The event is seen by every listener
// of the page, so it carries the page's own text only: the shell's relay adds the
// invoke key on the other side. What is used here is taken before any script of the
// page runs, so a page that replaces the globals does not change the way.
//
// A text over the message limit is refused here, by its length; the relay refuses one
// that would take this document's messages waiting for an answer over their budget by
// cancelling the event, which it hears while the event is dispatched. Either way
// postMessage throws the reason, a text as the shell refuses other calls with, so that
// the caller learns at once that its message went nowhere: invoke() rejects with it.
// Each UTF-16 code unit is at least one byte of UTF-8, so a text longer than the limit
// in code units is longer in bytes too.
(function () {
    const maxLength = __TEMPLATE_max_message_length__;
    const tooLong = `message is larger than the limit of ${maxLength} bytes`;
    const tooMany =
        'too many messages are waiting to be answered; send this one again once some are answered';
    const apply = Reflect.apply;
    const dispatchEvent = EventTarget.prototype.dispatchEvent;
    const CustomEventType = CustomEvent;
    const target = document;
    Object.defineProperty(window, 'ipc', {
        value: Object.freeze({
            postMessage(message) {
                if (typeof message === 'string' && message.length > maxLength) {
                    throw tooLong;
                }
                const event = new CustomEventType('__shell_ipc_message__', {
                    detail: message,
                    cancelable: true,
                });
                if (!apply(dispatchEvent, target, [event])) {
                    throw tooMany;
                }
            },
        }),
    });
})();
