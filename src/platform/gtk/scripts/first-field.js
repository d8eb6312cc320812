// Runs in the shell's frame world, in every frame, and tells the shell once, the first time
// the caret lands in a field the user can type text into: the spelling dictionaries are
// read only then, so that a page that is only read, and focuses no field of its own, never
// pays for them. Focus events are composed, so a field inside a page's open shadow tree is
// found through the event's path.
// Only the first such field of a document posts, and the shell acts on the first post of
// all, so neither a page nor its frames can make the shell do more.
(function () {
    const handler = window.webkit.messageHandlers.firstField;
    const post = handler.postMessage.bind(handler);
    // The engine checks the spelling of plain text and search fields, text areas and
    // editable content; an input's type reads as "text" when it names no other.
    const takesText = (node) =>
        node !== undefined &&
        node !== null &&
        (node.isContentEditable === true ||
            node.localName === 'textarea' ||
            (node.localName === 'input' && (node.type === 'text' || node.type === 'search')));
    const onFocus = (event) => {
        if (!event.isTrusted) {
            return;
        }
        const path = event.composedPath();
        if (!takesText(path.length > 0 ? path[0] : event.target)) {
            return;
        }
        window.removeEventListener('focusin', onFocus, true);
        post('');
    };
    window.addEventListener('focusin', onFocus, true);
})();
