#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/gtk/gtk_ref.hpp"

namespace halvardine::platform::gtk {

class SchemeHandlers;

// The one web context every web view of the application shares: its website data
// kept where the desktop expects it, web content sandboxed, and the shell's "ipc"
// and page-asset schemes registered with the security properties they need.
//
// Website data lives under the application identifier in the XDG base directories:
// cookies, local storage, IndexedDB, service workers and HSTS in the data directory
// ($XDG_DATA_HOME/<identifier>), the HTTP cache in the cache directory
// ($XDG_CACHE_HOME/<identifier>). When a directory cannot be made or written, the
// app runs with what it can keep and says so once on standard error.
//
// The page's process may use memory up to a limit sized from the machine (or the test
// build's own, when not 0); the engine ends a process that goes past it.
GObjectPtr<WebKitWebContext> createWebContext(SchemeHandlers& schemes,
                                              const std::string& applicationId,
                                              unsigned pageMemoryLimitMegabytes);

// Turns on spell checking for every web view of the context, in the languages of the
// user's locale, reading their dictionaries; false, doing nothing, once it is on.
bool enableSpellChecking(WebKitWebContext* context);

}  // namespace halvardine::platform::gtk
