// Shared by the web view pages: what the test put in /__data, and a heartbeat that
// shows the same document is still loaded.
window.pageData = fetch('/__data').then((response) => response.json());

// Reports "beat" every interval ms with this document's token, so a test can tell that
// the page neither went away nor reloaded after something it did.
window.startHeartbeat = function (interval = 300) {
    const token = Math.random().toString(36).slice(2);
    let count = 0;
    setInterval(() => report('beat', { token, count: ++count }), interval);
    return token;
};

// Asks for the camera: "granted", or the name of the error the request failed with.
window.capture = async function () {
    try {
        const stream = await navigator.mediaDevices.getUserMedia({ video: true });
        stream.getTracks().forEach((track) => track.stop());
        return 'granted';
    } catch (error) {
        return error.name;
    }
};
