#pragma once

#include <glib-object.h>

#include <memory>

namespace halvardine::platform::gtk {

// Lets go of one reference to a GObject.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// One reference to a GObject, held by a member or by a value that leaves the scope it
// was made in; the reference goes when the holder does, on every path. Values used
// within one scope use g_autoptr instead. Widgets are not held this way: their floating
// reference belongs to the container they are packed into.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns, as a *_new function hands out.
template <class T>
GObjectPtr<T> adoptRef(T* object) {
    return GObjectPtr<T>(object);
}

// Takes a reference of its own to an object someone else owns (null stays null).
template <class T>
GObjectPtr<T> takeRef(T* object) {
    return GObjectPtr<T>(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

}  // namespace halvardine::platform::gtk
