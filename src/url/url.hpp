#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvardine::url {

// A URL as the WHATWG URL Standard defines it: the record its basic URL parser
// produces, with the serialisation (href) kept beside it. The same parser reads
// every address the shell is handed, so the shell reads an address exactly as the
// web view that showed or sent it does.
class Url {
  public:
    // Parses an absolute URL, or a reference against a base when one is given.
    static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
    static std::optional<Url> parse(std::string_view input, std::string_view base);

    // Resolves a reference (relative or absolute) against this URL.
    std::optional<Url> resolve(std::string_view reference) const { return parse(reference, this); }

    const std::string& href() const { return href_; }
    // Without the colon.
    const std::string& scheme() const { return scheme_; }
    const std::string& username() const { return username_; }
    const std::string& password() const { return password_; }
    // The host, serialized: a domain in ASCII, dotted IPv4, bracketed IPv6, an
    // opaque host, or empty. Empty as well when there is no host at all.
    const std::string& host() const { return host_; }
    bool hasHost() const { return hasHost_; }
    // The port, or nothing when absent or equal to the scheme's default.
    std::optional<std::uint16_t> port() const { return port_; }
    // The path, serialized: "/a/b" for a list of segments, or the opaque path.
    const std::string& path() const { return path_; }
    // False for URLs such as "about:blank" or "data:…", whose path is opaque and
    // which cannot serve as a base for other addresses.
    bool hasHierarchicalPath() const { return !opaquePath_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // The getters of the web's URL interface, derived from the record.
    std::string protocol() const { return scheme_ + ':'; }
    std::string hostWithPort() const;
    std::string search() const;
    std::string hash() const;

    // The serialization of the URL's origin: scheme "://" host [":" port] for the
    // schemes with a tuple origin (and blob URLs of them), otherwise "null".
    std::string origin() const;

    // Same scheme, host and port; the path, query and fragment do not matter.
    bool sameOrigin(const Url& other) const;

    friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

    // Only this class can name the key, so only it constructs empty URLs, while
    // std::optional can still build one in place.
    class ConstructionKey {
        friend class Url;
        explicit ConstructionKey() = default;
    };
    explicit Url(ConstructionKey) {}

  private:
    friend class UrlParser;
    friend struct UrlComponents;
    Url() = default;
    void serialize();

    std::string href_;
    std::string scheme_;
    std::string username_;
    std::string password_;
    std::string host_;
    bool hasHost_ = false;
    std::optional<std::uint16_t> port_;
    std::string path_;
    bool opaquePath_ = false;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// Parses absolute URLs and keeps the last one: the calls of one web view name the same
// page over and over, and parsing it again each time would cost a call more than all
// the rest of its reading does. The result is the parser's for the same text.
class LastParsedUrl {
  public:
    const std::optional<Url>& parse(std::string_view input);

  private:
    // Empty text and no URL to start with: the parser's own answer for empty text.
    std::string input_;
    std::optional<Url> url_;
};

// Runs the URL parser from one component's state on its own, as the URL setters
// do. URL patterns canonicalise the pieces of a pattern this way. Nothing when the
// parser rejects the value.
struct UrlComponents {
    // The host of "https://" + value, serialized.
    static std::optional<std::string> hostname(std::string_view value);
    // The port as a URL of the scheme would keep it: empty for the scheme's
    // default port. Without a scheme the parser's starting URL is an https one.
    static std::optional<std::string> port(std::string_view value,
                                           std::optional<std::string_view> scheme);
    // A path of a special URL, or a piece of one: a value without a leading slash
    // is read as the continuation of a path, so no slash is added to it.
    static std::string pathname(std::string_view value);
    static std::string opaquePathname(std::string_view value);
    static std::string search(std::string_view value);
    static std::string hash(std::string_view value);
    static std::string userinfo(std::string_view value);
};

// Whether the scheme is one of the special schemes (ftp, file, http, https, ws, wss).
bool isSpecialScheme(std::string_view scheme);

// The port a scheme uses when none is written, for the schemes that have one.
std::optional<std::uint16_t> defaultPort(std::string_view scheme);

}  // namespace halvardine::url
