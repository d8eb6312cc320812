// Replays a press or release of the mouse's back or forward side button as a page
// event on the element under the pointer. A release that the page did not cancel
// then goes back (button 3) or forward (button 4) in the page's history.
;((init) => {
  'use strict'
  const element = document.elementFromPoint(init.x, init.y)
  if (!element) {
    return
  }
  const event = new MouseEvent(init.type, {
    view: window,
    button: init.button,
    buttons: init.buttons,
    bubbles: true,
    cancelable: true,
    composed: true,
    detail: init.detail,
    clientX: init.x,
    clientY: init.y,
    screenX: window.screenX + init.x,
    screenY: window.screenY + init.y,
    ctrlKey: init.ctrlKey,
    metaKey: init.metaKey,
    shiftKey: init.shiftKey,
    altKey: init.altKey,
  })
  // The engine computes these from the scroll position and the target's layer;
  // the page is told the pointer position for all of them.
  const position = { x: init.x, y: init.y, pageX: init.x, pageY: init.y, layerX: init.x, layerY: init.y }
  for (const [name, value] of Object.entries(position)) {
    Object.defineProperty(event, name, { value })
  }
  const notCancelled = element.dispatchEvent(event)
  if (notCancelled && init.type === 'mouseup') {
    if (init.button === 3) {
      window.history.back()
    } else if (init.button === 4) {
      window.history.forward()
    }
  }
})(__TEMPLATE_side_button_event__)
