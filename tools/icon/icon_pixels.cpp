// Writes one of the window icon's images for the build: a PNG the package ships, scaled
// to a square of the given size where it is another, as straight-alpha RGBA, rows top to
// bottom, with nothing between them.
//
// Usage: halvardine-icon-pixels <source.png> <size> <output.rgba>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "halvardine-icon-pixels: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return fail("usage: halvardine-icon-pixels <source.png> <size> <output.rgba>");
    }
    const int size = std::atoi(argv[2]);
    if (size <= 0) {
        return fail(std::string("not a size: ") + argv[2]);
    }
    GError* error = nullptr;
    GdkPixbuf* source = gdk_pixbuf_new_from_file(argv[1], &error);
    if (source == nullptr) {
        return fail(std::string(argv[1]) + ": " + error->message);
    }
    // GdkPixbuf keeps straight alpha and weighs each pixel by it when it scales, so the
    // rounded corners keep no dark fringe.
    GdkPixbuf* withAlpha = gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0);
    GdkPixbuf* image =
        gdk_pixbuf_get_width(withAlpha) == size && gdk_pixbuf_get_height(withAlpha) == size
            ? GDK_PIXBUF(g_object_ref(withAlpha))
            : gdk_pixbuf_scale_simple(withAlpha, size, size, GDK_INTERP_HYPER);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    std::string rgba;
    for (int row = 0; row < size; ++row) {
        rgba.append(reinterpret_cast<const char*>(pixels) + static_cast<std::size_t>(row) * stride,
                    static_cast<std::size_t>(size) * 4);
    }
    g_object_unref(image);
    g_object_unref(withAlpha);
    g_object_unref(source);
    if (!g_file_set_contents(argv[3], rgba.data(), static_cast<gssize>(rgba.size()), &error)) {
        return fail(std::string(argv[3]) + ": " + error->message);
    }
    return 0;
}
