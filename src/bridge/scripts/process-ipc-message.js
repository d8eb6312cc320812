// Turns a call's payload into a request body. Byte data travels as is; every
// other value as JSON, with Maps, Uint8Arrays and ArrayBuffers written as plain
// objects and number arrays, and objects that know their own wire form
// (a __SHELL_TO_IPC_KEY__ method) asked for it.
(function processIpcMessage(message) {
  if (message instanceof ArrayBuffer || ArrayBuffer.isView(message) || Array.isArray(message)) {
    return { contentType: 'application/octet-stream', data: message }
  }
  const data = JSON.stringify(message, (_key, value) => {
    if (typeof value !== 'object' || value === null) {
      return value
    }
    if (value instanceof Map) {
      return Object.fromEntries(value.entries())
    }
    if (value instanceof Uint8Array) {
      return Array.from(value)
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value))
    }
    if ('__SHELL_TO_IPC_KEY__' in value) {
      return value['__SHELL_TO_IPC_KEY__']()
    }
    return value
  })
  return { contentType: 'application/json', data }
})
