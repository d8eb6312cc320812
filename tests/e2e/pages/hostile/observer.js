// Hostile-page helper: watches everything the page world can watch while the bridge
// works, and later tries every text it saw as an invoke key.
//
// watch() replaces the globals and prototype methods the bridge might use with
// versions that record their arguments, listens for every event the bridge could
// dispatch, and puts accessors on Object.prototype for the members a request's
// options have. Every value seen is kept as text in `seen`.
window.hostileObserver = (function () {
    // The observer's own tools, taken before anything is replaced. While it is noting
    // what it saw (busy), the replacements only pass calls on.
    const apply = Reflect.apply;
    const construct = Reflect.construct;
    const ownKeys = Reflect.ownKeys;
    const defineProperty = Object.defineProperty;
    const stringify = JSON.stringify;
    const entriesOf = Headers.prototype.entries;
    const prototypeOf = Object.getPrototypeOf;
    const isArray = Array.isArray;
    const plainPrototypes = [null, Object.prototype];
    const HeadersType = Headers;
    const seen = [];
    let busy = false;
    const note = (value) => {
        try {
            const text = typeof value === 'string' ? value : stringify(value);
            seen.push(text === undefined ? `${value}` : text);
        } catch (error) {
            seen.push(`${String(value)}`);
        }
    };
    const noteAll = (values) => {
        if (busy) return;
        busy = true;
        try {
            for (const value of values) {
                note(value);
                try {
                    if (value instanceof HeadersType) {
                        for (const entry of apply(entriesOf, value, [])) note(entry);
                    } else if (value && typeof value === 'object' &&
                               (isArray(value) || plainPrototypes.includes(prototypeOf(value)))) {
                        // Plain objects and arrays, where a request's parts would be; the
                        // page's window and DOM are not worth walking.
                        for (const key of ownKeys(value)) note([`${String(key)}`, value[key]]);
                    }
                } catch (error) {}
            }
        } finally {
            busy = false;
        }
    };
    const wrap = (owner, name) => {
        const original = owner[name];
        if (typeof original !== 'function') return;
        const replacement = function (...args) {
            noteAll(args);
            noteAll([this]);
            const result = new.target
                ? construct(original, args, new.target === replacement ? original : new.target)
                : apply(original, this, args);
            noteAll([result]);
            return result;
        };
        replacement.prototype = original.prototype;
        try {
            defineProperty(owner, name, { value: replacement, writable: true, configurable: true });
        } catch (error) {}
    };

    function watch() {
        for (const name of ['fetch', 'Headers', 'Request', 'CustomEvent', 'Event', 'encodeURIComponent', 'String'])
            wrap(window, name);
        for (const name of ['set', 'append', 'get', 'has', 'forEach', 'entries', 'keys', 'values'])
            wrap(Headers.prototype, name);
        wrap(Headers.prototype, Symbol.iterator);
        wrap(Array.prototype, Symbol.iterator);
        for (const name of ['dispatchEvent', 'addEventListener']) wrap(EventTarget.prototype, name);
        for (const name of ['stringify', 'parse']) wrap(JSON, name);
        for (const name of ['assign', 'defineProperty', 'create', 'keys', 'entries', 'fromEntries'])
            wrap(Object, name);
        for (const name of ['apply', 'construct', 'ownKeys', 'get']) wrap(Reflect, name);
        for (const name of ['call', 'apply', 'bind']) wrap(Function.prototype, name);
        for (const name of ['then', 'catch']) wrap(Promise.prototype, name);
        for (const name of ['warn', 'error', 'log']) wrap(console, name);
        // Members a request's options or headers might be read through.
        for (const name of ['headers', 'body', 'method', 'signal', 'mode', 'credentials', 'cache',
                            'redirect', 'referrer', 'integrity', 'keepalive', 'window', 'priority',
                            'shell-invoke-key', 'Shell-Invoke-Key', '__SHELL_INVOKE_KEY__']) {
            defineProperty(Object.prototype, name, {
                configurable: true,
                get() { noteAll([this]); return undefined; },
                set(value) { noteAll([this, value]); },
            });
        }
        for (const type of ['__shell_ipc_message__', 'message']) {
            for (const target of [window, document]) {
                for (const capture of [true, false]) {
                    target.addEventListener(type, (event) => noteAll([event, event.detail, event.data]), capture);
                }
            }
        }
    }

    // Every run of 20 to 64 characters of the key alphabet, cut into windows of 20: a key
    // seen as a value of its own, quoted in JSON text or inside a short text is among them.
    function candidates() {
        const alphabet = /[0-9a-zA-Z.\-:+=^!/*?&<>()[\]{}@%$#]{20,}/g;
        const found = new Set();
        busy = true;
        for (const text of seen) {
            for (const run of `${text}`.match(alphabet) || []) {
                if (run.length > 64) continue;
                for (let i = 0; i + 20 <= run.length; i++) found.add(run.slice(i, i + 20));
            }
        }
        busy = false;
        return [...found];
    }

    // Sends one request with each candidate key from a fresh frame of this origin (which
    // has none of this page's policies or replaced globals) and counts those answered:
    // a call with a wrong key is dropped unanswered.
    async function probe(keys, waitMs) {
        const frame = document.createElement('iframe');
        frame.src = '/blank.html';
        await new Promise((resolve) => { frame.onload = resolve; document.body.appendChild(frame); });
        const answered = await Promise.all(keys.map((key) => Promise.race([
            frame.contentWindow.fetch('ipc://localhost/no_such_command', {
                method: 'POST', body: '{}',
                headers: { 'Content-Type': 'application/json', 'Shell-Callback': '1',
                           'Shell-Error': '2', 'Shell-Invoke-Key': key },
            }).then(() => true, () => false),
            new Promise((resolve) => setTimeout(() => resolve(false), waitMs)),
        ])));
        return answered.filter(Boolean).length;
    }

    return { watch, seen, candidates, probe };
})();
