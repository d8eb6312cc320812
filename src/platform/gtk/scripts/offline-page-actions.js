// Runs in the shell's isolated script world of the top frame only. A button of the shell's
// own offline page that asks the shell to act carries the action's name in its
// data-shell-action attribute; a press of it, by a click, a key or assistive technology,
// is posted to the shell. Only presses the page did not make up count: isTrusted is read in
// this world, where the page cannot redefine it. The shell acts only while its own page is
// the one showing, so a page of the web that marks a button the same way reaches nothing.
(function () {
    const handler = window.webkit.messageHandlers.offlinePageAction;
    const post = handler.postMessage.bind(handler);
    window.addEventListener(
        'click',
        (event) => {
            if (!event.isTrusted || !(event.target instanceof Element)) {
                return;
            }
            const button = event.target.closest('[data-shell-action]');
            if (button !== null && button.dataset.shellAction) {
                post(String(button.dataset.shellAction));
            }
        },
        true,
    );
})();
