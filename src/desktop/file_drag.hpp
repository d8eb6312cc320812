#pragma once

#include <span>
#include <string>
#include <vector>

namespace halvardine::desktop {

// A pointer position inside the web view, in points, origin top-left.
struct DragPosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const DragPosition&, const DragPosition&) = default;
};

// Turns a pointer position reported by the toolkit into the position the shell reports.
// Each coordinate is cut to a whole number of points (towards zero) and saturated to the
// 32-bit signed range; a coordinate that is not a number becomes 0.
//
// GTK measures drag coordinates from the top-left corner of the widget, so y is used as it
// comes. A toolkit whose views measure y upwards from the bottom would pass the view's
// height minus its y instead.
DragPosition dragPosition(double x, double y);

// The local file paths among the URIs of a dragged text/uri-list, in their order.
//
// Only file URIs with an empty host or "localhost" name a file on this machine; other
// URIs (web links, files on other hosts) are skipped, so a drag that carries no files gives
// an empty list. The path is percent-decoded. A URI whose path is malformed, holds a NUL
// byte (raw or escaped) or an escaped "/", names no file and is skipped too.
std::vector<std::string> pathsFromUriList(std::span<const std::string> uris);

}  // namespace halvardine::desktop
