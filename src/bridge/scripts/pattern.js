// The page pattern: how the page talks to the bridge. It is frozen together with
// everything reachable from it, so the page cannot change its own pattern.
{
  const deepFreeze = (object) => {
    Object.freeze(object)
    for (const key of Reflect.ownKeys(object)) {
      const value = object[key]
      const isObject = (typeof value === 'object' && value !== null) || typeof value === 'function'
      if (isObject && !Object.isFrozen(value)) {
        deepFreeze(value)
      }
    }
    return object
  }
  Object.defineProperty(window.__SHELL_INTERNALS__, '__SHELL_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__),
  })
}
