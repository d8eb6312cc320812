// The bridge API the page calls: invoke() and the callback registry through which
// the native side settles each call.
{
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol_scheme__

  const internals = window.__SHELL_INTERNALS__
  const callbacks = new Map()

  const define = (name, value) => Object.defineProperty(internals, name, { value })

  // Web views that cannot load custom schemes by their own name reach them as a
  // subdomain of localhost over http(s); the others use the scheme directly.
  const schemeAsSubdomain = osName === 'windows' || osName === 'android'

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return schemeAsSubdomain
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`
  }

  // Random ids make it unlikely that an answer meant for an earlier document of
  // this page lands on a callback of the current one. A new id that equals one in
  // use replaces the older entry. They are drawn from the random source a batch at
  // a time: every call takes two, and drawing each alone cost more than the rest of
  // registering it.
  const randomIds = new Uint32Array(64)
  let randomIdsLeft = 0
  function randomId() {
    if (randomIdsLeft === 0) {
      window.crypto.getRandomValues(randomIds)
      randomIdsLeft = randomIds.length
    }
    randomIdsLeft -= 1
    return randomIds[randomIdsLeft]
  }

  function transformCallback(callback, once = false) {
    const id = randomId()
    callbacks.set(id, (data) => {
      if (once) {
        callbacks.delete(id)
      }
      return callback && callback(data)
    })
    return id
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (callback) {
      callback(data)
    } else {
      console.warn(
        `[Shell] No callback is registered under id ${id}. This can happen when the page ` +
          'was reloaded while the native side was still running an asynchronous operation.'
      )
    }
  }

  // Whichever of the two callbacks fires first settles the promise and removes
  // both entries, so a second answer to the same call finds nothing. A call that
  // cannot be sent (a payload that cannot be written as a request: a cycle, a
  // toJSON that throws, nesting deeper than the script stack) is rejected with
  // that error at once, and its callbacks go with it, since no answer will come.
  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result)
        callbacks.delete(error)
      }, true)
      const error = transformCallback((failure) => {
        reject(failure)
        callbacks.delete(callback)
      }, true)
      try {
        internals.ipc({ cmd, callback, error, payload, options })
      } catch (unsent) {
        callbacks.delete(callback)
        callbacks.delete(error)
        reject(unsent)
      }
    })
  }

  define('convertFileSrc', convertFileSrc)
  define('transformCallback', transformCallback)
  define('unregisterCallback', unregisterCallback)
  define('runCallback', runCallback)
  define('callbacks', callbacks)
  define('invoke', invoke)
}
