#include "bridge/json_check.hpp"

#include <simdjson.h>

#include <cstring>

namespace halvardine::bridge {
namespace {

static_assert(kJsonPadding >= simdjson::SIMDJSON_PADDING);

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether simdjson's parser takes the text, which must be padded. It takes exactly
// the texts findJsonError accepts but for three kinds, which it refuses: numbers
// outside the range of a 64-bit integer or a double, strings with lone surrogates,
// and values nested as deep as the limit with a value other than an empty array
// or object innermost. Each of those is left to the grammar.
bool parserAccepts(std::string_view text) {
    thread_local std::unique_ptr<simdjson::dom::parser> parser;
    if (parser == nullptr) {
        parser = std::make_unique<simdjson::dom::parser>();
        // The buffers grow as texts need them; the depth is set once, here.
        if (parser->allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, kMaxJsonDepth) !=
            simdjson::SUCCESS) {
            parser.reset();
            return false;
        }
    }
    const bool accepts =
        parser->parse(text.data(), text.size(), false).error() == simdjson::SUCCESS;
    if (text.size() > kKeptParserBytes) {
        parser.reset();
    }
    return accepts;
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view withoutWhiteSpace(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

PaddedText::PaddedText(std::string_view text)
    : buffer_(std::make_unique_for_overwrite<char[]>(text.size() + kJsonPadding)),
      size_(text.size()) {
    if (!text.empty()) {
        std::memcpy(buffer_.get(), text.data(), text.size());
    }
    std::memset(buffer_.get() + text.size(), 0, kJsonPadding);
}

std::variant<std::string_view, JsonError> checkJson(const PaddedText& padded) {
    std::string_view text = padded.text();
    std::size_t skipped = 0;
    if (text.starts_with(kByteOrderMark)) {
        skipped = kByteOrderMark.size();
        text.remove_prefix(skipped);
    }
    if (!parserAccepts(text)) {
        if (const auto error = findJsonError(text)) {
            return JsonError{.offset = error->offset + skipped, .fault = error->fault};
        }
    }
    return withoutWhiteSpace(text);
}

}  // namespace halvardine::bridge
