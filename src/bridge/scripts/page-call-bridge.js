// Sends the page's calls to the native side. A call goes out as a POST to the
// "ipc" scheme; after the first request that fails, the rest of this document's
// calls go as messages to the "ipc" message handler instead. The invoke key stays
// in this closure: no object the page can reach holds it.
'use strict'
;(function () {
  const processIpcMessage = __RAW_process_ipc_message_fn__
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  const invokeKey = __TEMPLATE_invoke_key__

  const internals = window.__SHELL_INTERNALS__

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

  function sendByScheme(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    const headers = new Headers((options && options.headers) || {})
    headers.set('Content-Type', contentType)
    headers.set('Shell-Callback', callback)
    headers.set('Shell-Error', error)
    headers.set('Shell-Invoke-Key', invokeKey)
    fetch(internals.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers })
      .then((response) => readResponse(response, callback, error))
      .then(
        ([callbackId, data]) => internals.runCallback(callbackId, data),
        (failure) => {
          console.warn(
            'IPC custom protocol failed, Shell will now use the postMessage interface instead',
            failure
          )
          customProtocolIpcFailed = true
          send(message)
        }
      )
  }

  function sendByMessageHandler(message) {
    const { cmd, callback, error, payload, options } = message
    const fallback = {
      cmd,
      callback,
      error,
      options: Object.assign({}, options, { customProtocolIpcBlocked: customProtocolIpcFailed }),
      payload,
      __SHELL_INVOKE_KEY__: invokeKey,
    }
    window.ipc.postMessage(processIpcMessage(fallback).data)
  }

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
