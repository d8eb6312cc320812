// Lets the page's event helpers drop a listener's callback. The listener record
// stays in the store; only its callback goes.
'use strict'
Object.defineProperty(window, '__SHELL_EVENT_PLUGIN_INTERNALS__', {
  value: Object.defineProperty({}, 'unregisterListener', {
    value: (event, eventId) => {
      const store = window['__internal_unstable_listeners_object_id__']
      const listeners = store && store[event]
      const listener = listeners && listeners[eventId]
      if (listener) {
        window.__SHELL_INTERNALS__.unregisterCallback(listener.handlerId)
      }
    },
  }),
})
