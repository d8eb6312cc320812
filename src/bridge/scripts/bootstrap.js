// Marks the page as running inside the shell and creates the bridge object that
// every later script adds its members to. Properties are defined with a value
// only, so the page can neither replace nor delete them.
'use strict'
Object.defineProperty(window, 'isShell', { value: true })
if (!window.__SHELL_INTERNALS__) {
  Object.defineProperty(window, '__SHELL_INTERNALS__', { value: {} })
  Object.defineProperty(window.__SHELL_INTERNALS__, 'plugins', { value: {} })
}
