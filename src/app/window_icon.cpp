/*
 * Wraps the icon pixels compiled into the program in a WindowIcon that views them without a copy.
 */
#include "app/window_icon.hpp"

#include "embedded_assets.hpp"

namespace halvardine::app {

static_assert(WindowIcon::kWidth * WindowIcon::kHeight * 4 == 4096);

WindowIcon defaultWindowIcon() {
    const std::string_view bytes = assets::kWindowIconRgba;
    return WindowIcon{{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}};
}

}  // namespace halvardine::app
