// Sends the page's calls to the native side. A call goes out as a POST to the
// "ipc" scheme; after the first request that fails, the rest of this document's
// calls go as messages to the "ipc" message handler instead. The invoke key stays
// in this closure: no object the page can reach holds it, and no function of the
// page runs while it is in anything this script builds. The messages of the
// fallback carry no key at all; the shell adds it beyond the page's reach. Their
// answers come back as "__shell_ipc_answer__" events on the document, each a text
// of the callback's id, one space and the answer's JSON.
'use strict'
;(function () {
  const processIpcMessage = __RAW_process_ipc_message_fn__
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  const invokeKey = __TEMPLATE_invoke_key__

  const internals = window.__SHELL_INTERNALS__

  // Taken now, before any script of the page runs: a page may replace the globals
  // and prototype methods later, and a replaced fetch or Headers method would be
  // handed the key.
  const fetchResource = window.fetch.bind(window)
  const HeadersType = window.Headers
  const forEachHeader = HeadersType.prototype.forEach
  const apply = Reflect.apply
  const assign = Object.assign
  const parseJson = JSON.parse
  const indexOf = String.prototype.indexOf
  const slice = String.prototype.slice
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get
  const addEventListener = EventTarget.prototype.addEventListener

  // Android's web view does not hand request bodies to scheme handlers, so calls
  // that carry a payload take the message handler there from the start. The
  // channel-data fetch sends no body and can use the scheme everywhere.
  const schemeCarriesBodies = osName !== 'android'

  let customProtocolIpcFailed = false

  function readResponse(response, callback, error) {
    const callbackId = response.headers.get('Shell-Response') === 'ok' ? callback : error
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    let body
    switch (contentType) {
      case 'application/json':
        body = response.json()
        break
      case 'text/plain':
        body = response.text()
        break
      default:
        body = response.arrayBuffer()
    }
    return body.then((data) => [callbackId, data])
  }

  // The request's headers as a record without a prototype. The engine reads a
  // record through its own properties only, where a Headers object or an array
  // would be read through iterators the page can replace. The caller's headers
  // come first, in the lower case that Headers gives them, so the shell's own
  // replace any of the same name.
  function requestHeaders(options, contentType, callback, error) {
    const headers = { __proto__: null }
    if (options && options.headers) {
      apply(forEachHeader, new HeadersType(options.headers), [
        (value, name) => {
          headers[name] = value
        },
      ])
    }
    headers['content-type'] = contentType
    headers['shell-callback'] = `${callback}`
    headers['shell-error'] = `${error}`
    headers['shell-invoke-key'] = invokeKey
    return headers
  }

  function sendByScheme(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    // The engine would turn an array body into text inside fetch, where a failure (an
    // array nested deeper than the script stack can join) rejects the request like an
    // unreachable scheme and sends the call on to the message handler. Turned into the
    // same text here, it fails this call alone, before anything is sent.
    const body = Array.isArray(data) ? `${data}` : data
    const headers = requestHeaders(options, contentType, callback, error)
    // The options too have no prototype, so no accessor the page put on
    // Object.prototype is asked for a member that is not given here.
    fetchResource(internals.convertFileSrc(cmd, 'ipc'), {
      __proto__: null,
      method: 'POST',
      body,
      headers,
    })
      .then((response) => readResponse(response, callback, error))
      .then(
        ([callbackId, data]) => internals.runCallback(callbackId, data),
        (failure) => {
          console.warn(
            'IPC custom protocol failed, Shell will now use the postMessage interface instead',
            failure
          )
          customProtocolIpcFailed = true
          // Here no caller can catch what the message handler's way throws, so the
          // call is settled with it rather than left waiting for an answer.
          try {
            send(message)
          } catch (unsent) {
            internals.runCallback(error, unsent)
          }
        }
      )
  }

  function sendByMessageHandler(message) {
    const { cmd, callback, error, payload, options } = message
    const fallback = {
      cmd,
      callback,
      error,
      // Copied onto an object without a prototype, so that no setter the page put on
      // Object.prototype swallows a member of the caller's options.
      options: assign({ __proto__: null }, options, {
        customProtocolIpcBlocked: customProtocolIpcFailed,
      }),
      payload,
    }
    window.ipc.postMessage(processIpcMessage(fallback).data)
  }

  function receiveAnswer(event) {
    const answer = apply(detailOf, event, [])
    if (typeof answer !== 'string') {
      return
    }
    const space = apply(indexOf, answer, [' '])
    internals.runCallback(
      Number(apply(slice, answer, [0, space])),
      parseJson(apply(slice, answer, [space + 1]))
    )
  }

  apply(addEventListener, document, ['__shell_ipc_answer__', receiveAnswer, true])

  function send(message) {
    const schemeUsable = schemeCarriesBodies || message.cmd === fetchChannelDataCommand
    if (schemeUsable && !customProtocolIpcFailed) {
      sendByScheme(message)
    } else {
      sendByMessageHandler(message)
    }
  }

  Object.defineProperty(internals, 'postMessage', { value: send })
})()
