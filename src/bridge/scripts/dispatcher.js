// The entry point that invoke() calls. Under the brownfield pattern, the only one
// this shell places in pages, the page talks to the bridge directly, so every
// message goes straight to postMessage.
{
  const internals = window.__SHELL_INTERNALS__
  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze((message) => internals.postMessage(message)),
  })
}
