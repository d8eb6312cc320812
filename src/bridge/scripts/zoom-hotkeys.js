// Page zoom by keyboard (command modifier with "-", "=" or "+", "0") and by the
// wheel with Control held. The level is kept here and only sent, never read
// back from the native side.
'use strict'
{
  const osName = __TEMPLATE_os_name__
  const minimum = 0.2
  const maximum = 10
  const step = 0.2

  let level = 1

  const applyLevel = () => {
    level = Math.min(Math.max(level, minimum), maximum)
    window.__SHELL_INTERNALS__.invoke('plugin:webview|set_webview_zoom', { value: level })
  }

  window.addEventListener('keydown', (event) => {
    const commandModifier = osName === 'macos' ? event.metaKey : event.ctrlKey
    if (!commandModifier) {
      return
    }
    switch (event.key) {
      case '-':
        level -= step
        break
      case '=':
      case '+':
        level += step
        break
      case '0':
        level = 1
        break
      default:
        return
    }
    applyLevel()
  })

  // The standard "wheel" event rather than the legacy "mousewheel": the engine
  // sends the legacy one only to targets with no "wheel" listener, so a page
  // listening for "wheel" itself would silently turn wheel zoom off. Wheel
  // listeners on the window are passive unless told otherwise, and a passive
  // listener cannot stop the engine's own scrolling.
  window.addEventListener(
    'wheel',
    (event) => {
      if (!event.ctrlKey) {
        return
      }
      event.preventDefault()
      level += event.deltaY < 0 ? step : -step
      applyLevel()
    },
    { passive: false }
  )
}
