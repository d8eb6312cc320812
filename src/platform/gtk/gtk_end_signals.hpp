#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace halvardine::platform::gtk {

// While one lives, SIGTERM, SIGINT and SIGHUP end the application as its Quit does: the
// signal becomes a main-loop callback that activates the "quit" action, so the engine
// keeps what the page stored and the program exits with status 0 and says nothing.
// Once it is gone, the signals end the process as they do by default again.
class EndSignals {
  public:
    explicit EndSignals(GApplication* application);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

  private:
    std::vector<guint> sources_;
};

}  // namespace halvardine::platform::gtk
