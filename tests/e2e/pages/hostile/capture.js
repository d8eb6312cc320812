// Shared by the capture pages. The outcome of a request: "granted", or the name of the
// error it failed with.
const outcomeOf = async (request) => {
    try {
        const stream = await request();
        stream.getTracks().forEach((track) => track.stop());
        return 'granted';
    } catch (error) {
        return error.name;
    }
};

window.askFor = (constraints) => outcomeOf(() => navigator.mediaDevices.getUserMedia(constraints));

// Screen capture, which needs a click first.
window.askForScreen = () => outcomeOf(() => navigator.mediaDevices.getDisplayMedia({ video: true }));

// Whether any capture device is listed by its name: names come only with a grant.
window.devicesNamed = async function () {
    const devices = await navigator.mediaDevices.enumerateDevices();
    return devices.some((device) => device.label !== '');
};

window.askForEverything = async function () {
    return {
        camera: await askFor({ video: true }),
        microphone: await askFor({ audio: true }),
        devicesNamed: await devicesNamed(),
    };
};
