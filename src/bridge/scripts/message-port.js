// Gives the page one frozen way to reach the web view's "ipc" script message
// handler. The handler is looked up once, at document start, so page code that
// later replaces window.webkit cannot redirect the bridge's fallback messages.
'use strict'
{
  const handlers = window.webkit && window.webkit.messageHandlers
  const handler = handlers ? handlers.ipc : undefined
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (message) => {
        if (!handler) {
          throw new Error('the native "ipc" message handler is not available')
        }
        handler.postMessage(message)
      },
    }),
  })
}
