#pragma once

#include <gtk/gtk.h>

namespace halvardine::platform::gtk {

class NativeWindow;

// Size, position, scale and focus changes of a window, reported to the shell as window
// facts. The desktop's theme is the backend's to watch (DesktopAppearance), for every
// window, and file drags are reported apart (FileDrags).
class WindowFacts {
  public:
    explicit WindowFacts(NativeWindow& window);
    WindowFacts(const WindowFacts&) = delete;
    WindowFacts& operator=(const WindowFacts&) = delete;

    // Stops the window's signals, and a position still waiting, from reaching the shell.
    void detach();

  private:
    static void onContentAllocated(GtkWidget*, GdkRectangle* allocation, WindowFacts* self);
    static gboolean onMapped(GtkWidget*, GdkEvent*, WindowFacts* self);
    static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, WindowFacts* self);
    static void onScaleFactor(GObject*, GParamSpec*, WindowFacts* self);
    static void onActive(GObject*, GParamSpec*, WindowFacts* self);
    static gboolean reportSettledPosition(gpointer self);

    void reportPosition();
    bool layoutBehindFrame() const;
    bool reportPositionUnlessEventsWait();

    NativeWindow& window_;
    // Positions count only once the window manager has shown the window: before that the
    // toolkit reports where the window would be unplaced, somewhere it never is on screen.
    bool placed_ = false;
    int lastContentWidth_ = -1;
    int lastContentHeight_ = -1;
    int lastFrameWidth_ = -1;
    int lastFrameHeight_ = -1;
    // The idle that reports a position whose resize the layout has yet to report.
    guint positionSource_ = 0;
};

}  // namespace halvardine::platform::gtk
