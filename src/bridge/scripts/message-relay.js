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
//
// Every message posted is copied whole into the shell's process, where it waits until
// it is read and answered. So this document's messages waiting for their reply are
// counted here, by number and by the length of their texts, and a text over the message
// limit, or one that would take the count over the document's budget, is not posted at
// all: the event is cancelled, and the page's postMessage throws the reason. The count
// comes back as each reply settles, with an answer or without one.
(function () {
    const invokeKey = __TEMPLATE_invoke_key__;
    const maxLength = __TEMPLATE_max_message_length__;
    const budget = __TEMPLATE_document_budget__;
    const handler = window.webkit.messageHandlers.ipc;
    const post = handler.postMessage.bind(handler);
    const location = window.location;
    const deliver = (answer) => {
        if (typeof answer === 'string') {
            document.dispatchEvent(new CustomEvent('__shell_ipc_answer__', { detail: answer }));
        }
    };
    let waiting = 0;
    let waitingLength = 0;
    document.addEventListener(
        '__shell_ipc_message__',
        (event) => {
            const text = event.detail;
            if (typeof text !== 'string') {
                return;
            }
            // Only the length is kept for the count: the text is let go of once posted.
            const length = text.length;
            if (length > maxLength || waiting >= budget.messages ||
                length > budget.length - waitingLength) {
                event.preventDefault();
                return;
            }
            waiting += 1;
            waitingLength += length;
            const settled = () => {
                waiting -= 1;
                waitingLength -= length;
            };
            const answered = (answer) => {
                settled();
                deliver(answer);
            };
            post(location.href + '\n' + invokeKey + '\n' + text).then(answered, settled);
        },
        true,
    );
})();
