#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvardine::app {

// An absolute URL, parsed once and kept in normal form: the scheme and host in
// lower case, and a port that is the scheme's default counted as no port at all.
// Parsing and reference resolution are done by uriparser; this class only adds
// the few web rules the shell compares by (default ports, opaque paths, origins).
class Url {
  public:
    // Parses an absolute URL; relative references, malformed text and text whose
    // normal form would read back as another URL give nothing.
    static std::optional<Url> parse(std::string_view text);

    // Resolves a reference (relative or absolute) against this URL.
    std::optional<Url> resolve(std::string_view reference) const;

    const std::string& href() const { return href_; }
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    bool hasHost() const { return hasHost_; }
    // The explicit port, or nothing when absent or equal to the scheme's default.
    std::optional<std::uint16_t> port() const { return port_; }
    // The path, without query and fragment, as written (not percent-decoded).
    const std::string& path() const { return path_; }
    // False for URLs such as "about:blank" or "data:…", whose path is opaque and
    // which cannot serve as a base for other addresses.
    bool hasHierarchicalPath() const { return hierarchical_; }
    // scheme "://" host [":" port], the form of an Origin header.
    std::string origin() const;

    bool sameOrigin(const Url& other) const;

    friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

  private:
    Url() = default;
    static std::optional<Url> parseOnce(std::string_view text);

    std::string href_;
    std::string scheme_;
    std::string host_;
    bool hasHost_ = false;
    std::optional<std::uint16_t> port_;
    std::string path_;
    bool hierarchical_ = false;
};

// The port a scheme uses when none is written, for the schemes that have one.
std::optional<std::uint16_t> defaultPort(std::string_view scheme);

// The value of one hexadecimal digit of a percent escape, either case.
std::optional<int> hexDigitValue(char c);

// Case rules of the protocol texts the shell reads (schemes, hosts, header names, media
// types): only ASCII letters fold, whatever the locale.
char toLowerAscii(char c);
std::string toLowerAscii(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace halvardine::app
