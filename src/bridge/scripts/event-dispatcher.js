// Delivers one event to the page listeners named by ids. The listener store is
// written by the native side when a page registers a listener; it may not exist.
{
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: (eventData, ids) => {
      const store = window['__internal_unstable_listeners_object_id__']
      const listeners = (store && store[eventData.event]) || Object.create(null)
      for (const id of ids) {
        const listener = listeners[id]
        if (listener) {
          eventData.id = id
          window.__SHELL_INTERNALS__.runCallback(listener.handlerId, eventData)
        }
      }
    },
  })
}
