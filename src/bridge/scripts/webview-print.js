// The page's print() asks the native side to print the web view instead of
// opening the engine's own dialog. It stays an ordinary assignment, so the page
// may put its own print function in place again.
window.print = function () {
  return window.__SHELL_INTERNALS__.invoke('plugin:webview|print')
}
