// Lets the page mark regions by which the user drags the window. A press of the
// primary button on a region asks the native side to start a window drag; a
// double click toggles maximise, on a second press or, on platforms where the
// toggle belongs to the release, on a release at the same place as that press.
'use strict'
{
  const osName = __TEMPLATE_os_name__
  const maximiseOnRelease = osName === 'macos'

  const attribute = 'data-shell-drag-region'
  const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'])
  const clickableRoles = new Set([
    'button',
    'link',
    'menuitem',
    'tab',
    'checkbox',
    'radio',
    'switch',
    'option',
  ])

  const isClickable = (element) => {
    if (clickableTags.has(element.tagName.toUpperCase())) {
      return true
    }
    const editable = element.getAttribute('contenteditable')
    if (editable !== null && editable !== 'false') {
      return true
    }
    const tabIndex = element.getAttribute('tabindex')
    if (tabIndex !== null && tabIndex !== '-1') {
      return true
    }
    return clickableRoles.has(element.getAttribute('role'))
  }

  // Walks from the target outward. The nearest element with an answer decides:
  // a clickable element without the attribute keeps its own clicks, "false" opts
  // out, "deep" covers all descendants, and a bare attribute (or "true") covers
  // the element itself only.
  const isDragRegion = (event) => {
    for (const entry of event.composedPath()) {
      if (!(entry instanceof HTMLElement)) {
        continue
      }
      const value = entry.getAttribute(attribute)
      if (value === null) {
        if (isClickable(entry)) {
          return false
        }
        continue
      }
      if (value === 'false') {
        return false
      }
      if (value === 'deep') {
        return true
      }
      if (value === '' || value === 'true') {
        return entry === event.target
      }
    }
    return false
  }

  const windowCommand = (name) => window.__SHELL_INTERNALS__.invoke('plugin:window|' + name)

  let doubleClickX = 0
  let doubleClickY = 0

  document.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !isDragRegion(event)) {
      return
    }
    if (maximiseOnRelease && event.detail === 2) {
      doubleClickX = event.clientX
      doubleClickY = event.clientY
      return
    }
    event.preventDefault()
    event.stopImmediatePropagation()
    windowCommand(event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging')
  })

  // Moving the pointer between the second press and its release cancels the
  // maximise, as the platform's own title bars do.
  if (maximiseOnRelease) {
    document.addEventListener('mouseup', (event) => {
      if (
        event.button === 0 &&
        event.detail === 2 &&
        event.clientX === doubleClickX &&
        event.clientY === doubleClickY &&
        isDragRegion(event)
      ) {
        windowCommand('internal_toggle_maximize')
      }
    })
  }
}
