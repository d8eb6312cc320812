#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <variant>

#include "bridge/json_grammar.hpp"

// The check of the JSON a page sends, at memory speed: both transports' readers take a
// call's JSON text through it and carry the text on, never a value built from it.
namespace halvardine::bridge {

// How many bytes past a text's end the checker may read: it reads the text in wide
// blocks, and a block that starts near the end reaches past it.
inline constexpr std::size_t kJsonPadding = 64;

// A parser holds buffers of several times the size of the longest text it has read:
// about 14 bytes per byte for the check, 6 for a walk over an object's members. Those of
// texts up to this size stay with the thread for the next text, which then costs no
// allocation; a larger text's are given back once it is read, so that a page that sent
// one 16 MiB call does not leave the shell holding hundreds of megabytes.
inline constexpr std::size_t kKeptParserBytes = std::size_t{64} << 10;

// A copy of a text with kJsonPadding readable bytes after it.
class PaddedText {
  public:
    explicit PaddedText(std::string_view text);

    std::string_view text() const { return {buffer_.get(), size_}; }
    // How many bytes may be read from `inside`, a place within the text: the rest of the
    // text and the padding after it.
    std::size_t readableFrom(const char* inside) const {
        return static_cast<std::size_t>(buffer_.get() + size_ - inside) + kJsonPadding;
    }

  private:
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
};

// Checks that the text is exactly one JSON value as JSON.parse reads it, nested no deeper
// than kMaxJsonDepth, and answers the value's own text within it, without the white space
// around it; or the first fault, as findJsonError finds it. A UTF-8 byte-order mark may
// come first, as the shell has always taken it, and the fault's offset counts it.
// Runs on any thread; each thread keeps the buffers of the texts it checked, up to a
// bound, for the next.
std::variant<std::string_view, JsonError> checkJson(const PaddedText& text);

}  // namespace halvardine::bridge
