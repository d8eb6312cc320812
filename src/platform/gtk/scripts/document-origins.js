// Evaluated in the shell's isolated script world of the top frame when the page asks for
// the camera, the microphone, the screen or the pointer. The engine does not say which
// document asks, so the shell looks at every one the page holds: this returns the origin
// of each, the top document's first, then its frames' at every depth, breadth first. A
// frame the top document may not look into, one of another origin, gives an empty text.
// Past a thousand documents it returns null, and the shell refuses. The frame tree is read
// through the windows' own accessors in this world, which the page's scripts cannot
// replace.
(() => {
    const limit = 1000;
    const windows = [window];
    const origins = [];
    for (let next = 0; next < windows.length; next++) {
        if (windows.length > limit) {
            return null;
        }
        const view = windows[next];
        let origin = '';
        try {
            origin = String(view.location.origin);
        } catch (error) {
            // Another origin's document: its origin stays unread.
        }
        origins.push(origin);
        for (let index = 0; index < view.length && windows.length <= limit; index++) {
            windows.push(view[index]);
        }
    }
    return origins;
})();
