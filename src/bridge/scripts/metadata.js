// Tells the page which window and web view it is shown in. The labels are
// inserted as JSON strings.
'use strict'
Object.defineProperty(window.__SHELL_INTERNALS__, 'metadata', {
  value: {
    currentWindow: { label: __RAW_window_label__ },
    currentWebview: { label: __RAW_webview_label__ },
  },
})
