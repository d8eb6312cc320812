/*
 * Parses text, alone or against a base, into a Url and builds its href from the stored parts.
 * Url::parse gives UrlParser an empty Url; run dispatches on the current state, and the states
 * write their results into the Url's members and choose what runs next through state_ and
 * pointer_. serialize must follow a successful run, because the parser doesn't touch href_.
 * UrlComponents, userinfo apart, starts the same machine in a chosen state on a dummy URL and
 * reads back one member. The scheme table decides which schemes are special, which changes how
 * slashes and hosts are read.
 */
#include "url/url.hpp"

#include <algorithm>
#include <array>

#include "url/ascii.hpp"
#include "url/percent_encoding.hpp"
#include "url/url_host.hpp"

namespace halvardine::url {
namespace {

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* findSpecialScheme(std::string_view scheme) {
    const auto found = std::find_if(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                                    [&](const SpecialScheme& s) { return s.name == scheme; });
    return found == kSpecialSchemes.end() ? nullptr : &*found;
}

bool isWindowsDriveLetter(std::string_view text) {
    return text.size() == 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool isNormalizedWindowsDriveLetter(std::string_view text) {
    return text.size() == 2 && isAsciiAlpha(text[0]) && text[1] == ':';
}

// A Windows drive letter followed by the end or by one of / \ ? #.
bool startsWithWindowsDriveLetter(std::string_view text) {
    return text.size() >= 2 && isWindowsDriveLetter(text.substr(0, 2)) &&
           (text.size() == 2 || std::string_view("/\\?#").find(text[2]) != std::string_view::npos);
}

bool isSingleDot(std::string_view segment) {
    return segment == "." || equalsIgnoringAsciiCase(segment, "%2e");
}

// Whether the segment could be a dot segment at all, the usual answer being no.
bool mayBeDotSegment(std::string_view segment) {
    // Six is the length of %2e%2e, the longest form isDoubleDot accepts. This only spares
    // comparisons; path still asks isDoubleDot and isSingleDot.
    return !segment.empty() && segment.size() <= 6 && (segment[0] == '.' || segment[0] == '%');
}

bool isDoubleDot(std::string_view segment) {
    return segment == ".." || equalsIgnoringAsciiCase(segment, ".%2e") ||
           equalsIgnoringAsciiCase(segment, "%2e.") || equalsIgnoringAsciiCase(segment, "%2e%2e");
}

bool isC0ControlOrSpace(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// The text the state machine reads: ill-formed UTF-8 replaced, leading and
// trailing C0 controls and spaces removed (trim), and tabs and newlines removed
// anywhere. Most addresses need none of it, so a copy is made only when
// something changes.
std::string_view prepareInput(std::string_view input, bool trim, std::string& storage) {
    // One pass, without branches, tells whether any byte lies outside printable
    // ASCII; only then are the slower checks made.
    bool unusual = false;
    for (const char c : input) {
        // Printable ASCII, 0x20 to 0x7E, maps to 0 to 0x5E; lower bytes wrap round to large
        // values, so tab (0x09) becomes 0xE9.
        unusual |= static_cast<unsigned char>(c - 0x20) >= 0x5F;
    }
    const bool nonAscii = unusual && std::any_of(input.begin(), input.end(), [](char c) {
                              return static_cast<unsigned char>(c) >= 0x80;
                          });
    const bool tabOrNewline = unusual && std::any_of(input.begin(), input.end(), [](char c) {
                                  return c == '\t' || c == '\n' || c == '\r';
                              });
    if (nonAscii) {
        std::string wellFormed = toWellFormedUtf8(input);
        if (wellFormed != input) {
            storage = std::move(wellFormed);
            input = storage;
        }
    }
    if (trim) {
        while (!input.empty() && isC0ControlOrSpace(input.front())) {
            input.remove_prefix(1);
        }
        while (!input.empty() && isC0ControlOrSpace(input.back())) {
            input.remove_suffix(1);
        }
    }
    if (!tabOrNewline) {
        return input;
    }
    // Built apart from storage, since input may already view storage from the UTF-8 step above.
    std::string output;
    output.reserve(input.size());
    for (const char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') {
            output += c;
        }
    }
    storage = std::move(output);
    return storage;
}

// The length of the run at the start of text that holds none of the stop bytes.
std::size_t runLength(std::string_view text, std::string_view stops) {
    // A table rather than find_first_of, which searches the stops once per byte.
    std::array<bool, 256> isStop{};
    for (const char c : stops) {
        isStop[static_cast<unsigned char>(c)] = true;
    }
    std::size_t length = 0;
    while (length < text.size() && !isStop[static_cast<unsigned char>(text[length])]) {
        ++length;
    }
    return length;
}

}  // namespace

// The basic URL parser's state machine, written after the WHATWG URL Standard's steps so
// that each state can be compared with its text. The parser reads UTF-8 bytes:
// every byte of a non-ASCII code point is in every percent-encode set, so
// encoding byte by byte gives what encoding code point by code point gives.
class UrlParser {
  public:
    // Host and Hostname share one handler, but as an override Hostname refuses a port. The states
    // without a method of their own are handled inside run.
    enum class State {
        SchemeStart,
        Scheme,
        NoScheme,
        SpecialRelativeOrAuthority,
        PathOrAuthority,
        Relative,
        RelativeSlash,
        SpecialAuthoritySlashes,
        SpecialAuthorityIgnoreSlashes,
        Authority,
        Host,
        Hostname,
        Port,
        File,
        FileSlash,
        FileHost,
        PathStart,
        Path,
        OpaquePath,
        Query,
        Fragment,
    };

    // input_ may view the caller's text, which must outlive the parser. special_ is taken from
    // url.scheme_ here, so a caller that wants another scheme must set it before building the
    // parser. Only a parse without an override trims the ends of the input.
    UrlParser(std::string_view input, Url& url, const Url* base, std::optional<State> stateOverride)
        : input_(prepareInput(input, !stateOverride, storage_)),
          url_(url),
          base_(base),
          override_(stateOverride),
          state_(stateOverride.value_or(State::SchemeStart)),
          special_(isSpecialScheme(url.scheme_)) {}

    // False on failure. With a state override, the URL is changed in place and a
    // true result may still leave it unchanged, as the setters expect.
    bool run();

  private:
    static constexpr int kEof = -1;

    // Returns int so that bytes 0 to 255 can't be mistaken for kEof, and accepts positions off
    // both ends, so a state can look ahead without a check.
    int at(std::ptrdiff_t i) const {
        return i >= 0 && i < size()
                   ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
                   : kEof;
    }
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(input_.size()); }
    // The text after the current byte, whereas fromPointer includes it. Both test the position
    // first, as substr throws when it starts beyond the end.
    std::string_view remaining() const {
        return pointer_ + 1 >= size()
                   ? std::string_view{}
                   : std::string_view(input_).substr(static_cast<std::size_t>(pointer_ + 1));
    }
    std::string_view fromPointer() const {
        return pointer_ >= size()
                   ? std::string_view{}
                   : std::string_view(input_).substr(static_cast<std::size_t>(pointer_));
    }
    bool special() const { return special_; }
    // Keeps the first position when a slice is already open, so that several runs join into one;
    // it has to be called before takeRun moves the pointer.
    void beginSlice() {
        if (sliceStart_ < 0) {
            sliceStart_ = pointer_;
        }
    }
    void endSlice() { sliceStart_ = -1; }
    // The text from sliceStart_ up to but not including the current byte. It views input_, so it
    // stays usable after endSlice.
    std::string_view slice() const {
        if (sliceStart_ < 0) {
            return {};
        }
        const std::ptrdiff_t end = std::min(pointer_, size());
        return input_.substr(static_cast<std::size_t>(sliceStart_),
                             static_cast<std::size_t>(end - sliceStart_));
    }
    void setScheme(std::string scheme) {
        url_.scheme_ = std::move(scheme);
        special_ = isSpecialScheme(url_.scheme_);
    }
    // Takes the run of bytes from the pointer up to the next stop byte (or the
    // end) and moves the pointer onto its last byte, so that a state deals with
    // ordinary text in one step instead of byte by byte.
    std::string_view takeRun(std::string_view stops) {
        // At the end of the input the run would be empty and the pointer would step back, so
        // callers test for kEof first. The minimum of one byte lets host consume the colons inside
        // [::1], where : is a stop byte. For example.com/ the pointer moves 10 bytes on to the m,
        // and run's own step reaches the slash.
        const std::string_view rest = fromPointer();
        const std::string_view run =
            rest.substr(0, std::max<std::size_t>(1, runLength(rest, stops)));
        pointer_ += static_cast<std::ptrdiff_t>(run.size()) - 1;
        return run;
    }
    bool includesCredentials() const { return !url_.username_.empty() || !url_.password_.empty(); }

    // Each state returns Continue, or Stop with the parser's result.
    enum class Step { Continue, Fail, Done };

    Step schemeStart(int c);
    Step scheme(int c);
    Step noScheme(int c);
    Step relative(int c);
    Step relativeSlash(int c);
    Step authority(int c);
    Step host(int c);
    Step port(int c);
    Step file(int c);
    Step fileSlash(int c);
    Step fileHost(int c);
    Step pathStart(int c);
    Step path(int c);
    Step opaquePath(int c);
    Step query(int c);
    Step fragment(int c);

    void shortenPath();
    // A path that isn't opaque is one string with a slash before each segment, so an empty path
    // has no segments and / has one, which is empty.
    void appendSegment(std::string_view segment) {
        url_.path_ += '/';
        url_.path_ += segment;
    }
    std::size_t segmentCount() const {
        return static_cast<std::size_t>(std::count(url_.path_.begin(), url_.path_.end(), '/'));
    }
    void copyAuthorityFromBase() {
        url_.username_ = base_->username_;
        url_.password_ = base_->password_;
        url_.host_ = base_->host_;
        url_.hasHost_ = base_->hasHost_;
        url_.port_ = base_->port_;
    }
    void setHost(std::string host) {
        url_.host_ = std::move(host);
        url_.hasHost_ = true;
    }

    // Must be declared before input_, whose initialiser fills it: members are initialised in order
    // of declaration.
    std::string storage_;
    std::string_view input_;
    Url& url_;
    const Url* base_;
    std::optional<State> override_;
    State state_;
    // Ranges from -1, which run's increment turns into 0, to size(), which reads as kEof.
    std::ptrdiff_t pointer_ = 0;
    // Collects a scheme, port, file host or path segment. The states share it, so one that
    // finishes must clear it, except when fileHost hands a drive letter to path.
    std::string buffer_;
    bool atSignSeen_ = false;
    bool insideBrackets_ = false;
    bool passwordTokenSeen_ = false;
    bool special_ = false;
    // Where the text of the authority or host being read began, or -1. That text
    // is read in place rather than copied to the buffer.
    std::ptrdiff_t sliceStart_ = -1;
};

bool UrlParser::run() {
    for (;;) {
        const int c = at(pointer_);
        Step step = Step::Continue;
        switch (state_) {
            case State::SchemeStart:
                step = schemeStart(c);
                break;
            case State::Scheme:
                step = scheme(c);
                break;
            case State::NoScheme:
                step = noScheme(c);
                break;
            case State::SpecialRelativeOrAuthority:
                // Reached when input and base have the same special scheme: with an http base,
                // http:x is read as the relative reference x.
                if (c == '/' && at(pointer_ + 1) == '/') {
                    state_ = State::SpecialAuthorityIgnoreSlashes;
                    ++pointer_;
                } else {
                    state_ = State::Relative;
                    --pointer_;
                }
                break;
            case State::PathOrAuthority:
                if (c == '/') {
                    state_ = State::Authority;
                } else {
                    state_ = State::Path;
                    --pointer_;
                }
                break;
            case State::Relative:
                step = relative(c);
                break;
            case State::RelativeSlash:
                step = relativeSlash(c);
                break;
            case State::SpecialAuthoritySlashes:
                state_ = State::SpecialAuthorityIgnoreSlashes;
                if (c == '/' && at(pointer_ + 1) == '/') {
                    ++pointer_;
                } else {
                    --pointer_;
                }
                break;
            case State::SpecialAuthorityIgnoreSlashes:
                if (c != '/' && c != '\\') {
                    state_ = State::Authority;
                    --pointer_;
                }
                break;
            case State::Authority:
                step = authority(c);
                break;
            case State::Host:
            case State::Hostname:
                step = host(c);
                break;
            case State::Port:
                step = port(c);
                break;
            case State::File:
                step = file(c);
                break;
            case State::FileSlash:
                step = fileSlash(c);
                break;
            case State::FileHost:
                step = fileHost(c);
                break;
            case State::PathStart:
                step = pathStart(c);
                break;
            case State::Path:
                step = path(c);
                break;
            case State::OpaquePath:
                step = opaquePath(c);
                break;
            case State::Query:
                step = query(c);
                break;
            case State::Fragment:
                step = fragment(c);
                break;
        }
        if (step != Step::Continue) {
            return step == Step::Done;
        }
        if (pointer_ >= size()) {
            return true;
        }
        ++pointer_;
    }
}

UrlParser::Step UrlParser::schemeStart(int c) {
    if (isAsciiAlpha(c)) {
        buffer_ += toLowerAscii(static_cast<char>(c));
        state_ = State::Scheme;
    } else if (!override_) {
        state_ = State::NoScheme;
        --pointer_;
    } else {
        return Step::Fail;
    }
    return Step::Continue;
}

// Collects the lowercased scheme up to the colon. Another kind of byte shows that the text had no
// scheme after all, as in foo/bar.
UrlParser::Step UrlParser::scheme(int c) {
    if (isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
        buffer_ += toLowerAscii(static_cast<char>(c));
        return Step::Continue;
    }
    if (c == ':') {
        if (override_) {
            // A change of scheme is refused, with the URL left as it was, when it would cross
            // between special and other schemes, give file a port or credentials, or start from a
            // file URL with an empty host.
            if (special() != isSpecialScheme(buffer_) ||
                ((includesCredentials() || url_.port_) && buffer_ == "file") ||
                (url_.scheme_ == "file" && url_.hasHost_ && url_.host_.empty())) {
                return Step::Done;
            }
        }
        setScheme(std::move(buffer_));
        // A moved-from string has an unspecified value, and the next states expect an empty
        // buffer.
        buffer_.clear();
        if (override_) {
            // A port can become the default through the change: 80 on https is kept, but goes when
            // the scheme becomes http.
            if (url_.port_ && url_.port_ == defaultPort(url_.scheme_)) {
                url_.port_.reset();
            }
            return Step::Done;
        }
        if (url_.scheme_ == "file") {
            state_ = State::File;
        } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state_ = State::SpecialRelativeOrAuthority;
        } else if (special()) {
            state_ = State::SpecialAuthoritySlashes;
        } else if (at(pointer_ + 1) == '/') {
            state_ = State::PathOrAuthority;
            ++pointer_;
        } else {
            // No slash after the colon: mailto:a@b gets the opaque path a@b, which has no
            // segments.
            url_.path_.clear();
            url_.opaquePath_ = true;
            state_ = State::OpaquePath;
        }
        return Step::Continue;
    }
    if (!override_) {
        buffer_.clear();
        state_ = State::NoScheme;
        // run adds one, so the whole text is read again from its first byte.
        pointer_ = -1;
        return Step::Continue;
    }
    return Step::Fail;
}

UrlParser::Step UrlParser::noScheme(int c) {
    // Without a scheme a base is needed, and a base with an opaque path can take only a new
    // fragment.
    if (base_ == nullptr || (base_->opaquePath_ && c != '#')) {
        return Step::Fail;
    }
    if (base_->opaquePath_) {
        setScheme(base_->scheme_);
        url_.path_ = base_->path_;
        url_.opaquePath_ = true;
        url_.query_ = base_->query_;
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else {
        state_ = base_->scheme_ == "file" ? State::File : State::Relative;
        --pointer_;
    }
    return Step::Continue;
}

// Starts as a copy of the base without its fragment, then replaces what the input gives. Against a
// base path of /a/b, ?q keeps the path, c gives /a/c, and empty input keeps the query too.
UrlParser::Step UrlParser::relative(int c) {
    setScheme(base_->scheme_);
    if (c == '/' || (special() && c == '\\')) {
        state_ = State::RelativeSlash;
        return Step::Continue;
    }
    copyAuthorityFromBase();
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (c == '?') {
        url_.query_ = std::string();
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else if (c != kEof) {
        url_.query_.reset();
        shortenPath();
        state_ = State::Path;
        --pointer_;
    }
    return Step::Continue;
}

// Two slashes begin a new authority; after a single one the base's authority is kept and the path
// starts empty, so /x replaces the whole base path.
UrlParser::Step UrlParser::relativeSlash(int c) {
    if (special() && (c == '/' || c == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
        state_ = State::Authority;
    } else {
        copyAuthorityFromBase();
        state_ = State::Path;
        --pointer_;
    }
    return Step::Continue;
}

UrlParser::Step UrlParser::authority(int c) {
    if (c == '@') {
        if (atSignSeen_) {
            (passwordTokenSeen_ ? url_.password_ : url_.username_) += "%40";
        }
        atSignSeen_ = true;
        std::string_view userinfo = slice();
        if (!passwordTokenSeen_) {
            // Only the first colon separates: a:b:c gives the username a and the password b%3Ac,
            // since : is in the userinfo set.
            const std::size_t colon = userinfo.find(':');
            percentEncodeInto(url_.username_, userinfo.substr(0, colon), EncodeSet::Userinfo);
            if (colon == std::string_view::npos) {
                userinfo = {};
            } else {
                passwordTokenSeen_ = true;
                userinfo.remove_prefix(colon + 1);
            }
        }
        percentEncodeInto(url_.password_, userinfo, EncodeSet::Userinfo);
        endSlice();
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        if (atSignSeen_ && slice().empty()) {
            return Step::Fail;
        }
        // The host is read again from where the buffered text began.
        pointer_ = (sliceStart_ < 0 ? pointer_ : sliceStart_) - 1;
        endSlice();
        state_ = State::Host;
    } else {
        beginSlice();
        takeRun(special() ? "@/?#\\" : "@/?#");
    }
    return Step::Continue;
}

// Ends the host at a colon outside brackets or at the end of the authority. Text inside [ ] keeps
// its colons, so [::1]:80 splits at the last one.
UrlParser::Step UrlParser::host(int c) {
    if (override_ && url_.scheme_ == "file") {
        --pointer_;
        state_ = State::FileHost;
    } else if (c == ':' && !insideBrackets_) {
        const std::string_view text = slice();
        if (text.empty() || override_ == State::Hostname) {
            return Step::Fail;
        }
        auto parsed = parseHost(text, !special());
        if (!parsed) {
            return Step::Fail;
        }
        setHost(std::move(*parsed));
        endSlice();
        state_ = State::Port;
    } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
        // Taken before the pointer steps back, or the host would lose its last byte.
        const std::string_view text = slice();
        --pointer_;
        if (special() && text.empty()) {
            return Step::Fail;
        }
        // The host can't be emptied while the URL still has credentials or a port.
        if (override_ && text.empty() && (includesCredentials() || url_.port_)) {
            return Step::Fail;
        }
        auto parsed = parseHost(text, !special());
        if (!parsed) {
            return Step::Fail;
        }
        setHost(std::move(*parsed));
        endSlice();
        state_ = State::PathStart;
        if (override_) {
            return Step::Done;
        }
    } else {
        beginSlice();
        if (c == '[') {
            insideBrackets_ = true;
        } else if (c == ']') {
            insideBrackets_ = false;
        } else {
            takeRun(special() ? ":/?#\\[]" : ":/?#[]");
        }
    }
    return Step::Continue;
}

UrlParser::Step UrlParser::port(int c) {
    if (isAsciiDigit(c)) {
        buffer_ += static_cast<char>(c);
        return Step::Continue;
    }
    if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\') || override_) {
        if (!buffer_.empty()) {
            unsigned long value = 0;
            for (const char digit : buffer_) {
                value = value * 10 + static_cast<unsigned long>(digit - '0');
                // Testing after each digit keeps the value from overflowing however many digits
                // follow; leading zeros are accepted, as 00080 is 80.
                if (value > 65535) {
                    return Step::Fail;
                }
            }
            const auto port = static_cast<std::uint16_t>(value);
            url_.port_ = defaultPort(url_.scheme_) == port ? std::nullopt
                                                           : std::optional<std::uint16_t>(port);
            buffer_.clear();
            if (override_) {
                return Step::Done;
            }
        }
        if (override_) {
            return Step::Fail;
        }
        state_ = State::PathStart;
        --pointer_;
        return Step::Continue;
    }
    return Step::Fail;
}

UrlParser::Step UrlParser::file(int c) {
    setScheme("file");
    setHost(std::string());
    if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.hasHost_ = base_->hasHost_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c == '?') {
            url_.query_ = std::string();
            state_ = State::Query;
        } else if (c == '#') {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        } else if (c != kEof) {
            url_.query_.reset();
            // A drive letter in the input replaces the whole base path: D|/x against /C:/a gives
            // /D:/x. Otherwise only the last segment goes.
            if (!startsWithWindowsDriveLetter(fromPointer())) {
                shortenPath();
            } else {
                url_.path_.clear();
            }
            state_ = State::Path;
            --pointer_;
        }
    } else {
        state_ = State::Path;
        --pointer_;
    }
    return Step::Continue;
}

UrlParser::Step UrlParser::fileSlash(int c) {
    if (c == '/' || c == '\\') {
        state_ = State::FileHost;
        return Step::Continue;
    }
    if (base_ != nullptr && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.hasHost_ = base_->hasHost_;
        if (!startsWithWindowsDriveLetter(fromPointer())) {
            const std::string_view basePath = base_->path_;
            const std::size_t end = basePath.find('/', 1);
            const std::string_view first =
                basePath.empty() ? std::string_view{} : basePath.substr(1, end - 1);
            if (!basePath.empty() && isNormalizedWindowsDriveLetter(first)) {
                appendSegment(first);
            }
        }
    }
    state_ = State::Path;
    --pointer_;
    return Step::Continue;
}

UrlParser::Step UrlParser::fileHost(int c) {
    if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
        buffer_ += static_cast<char>(c);
        return Step::Continue;
    }
    --pointer_;
    if (!override_ && isWindowsDriveLetter(buffer_)) {
        // The buffer is kept: the path state reads it as the first segment.
        state_ = State::Path;
    } else if (buffer_.empty()) {
        setHost(std::string());
        if (override_) {
            return Step::Done;
        }
        state_ = State::PathStart;
    } else {
        auto parsed = parseHost(buffer_, !special());
        if (!parsed) {
            return Step::Fail;
        }
        if (*parsed == "localhost") {
            parsed->clear();
        }
        setHost(std::move(*parsed));
        if (override_) {
            return Step::Done;
        }
        buffer_.clear();
        state_ = State::PathStart;
    }
    return Step::Continue;
}

UrlParser::Step UrlParser::pathStart(int c) {
    if (special()) {
        state_ = State::Path;
        if (c != '/' && c != '\\') {
            --pointer_;
        }
    } else if (!override_ && c == '?') {
        url_.query_ = std::string();
        state_ = State::Query;
    } else if (!override_ && c == '#') {
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else if (c != kEof) {
        state_ = State::Path;
        if (c != '/') {
            --pointer_;
        }
    } else if (override_ && !url_.hasHost_) {
        appendSegment("");
    }
    return Step::Continue;
}

// Builds one encoded segment in buffer_ and stores it when a slash or the end of the path arrives,
// resolving dot segments at that moment. With an override ? and # belong to the path and are
// encoded as %3F and %23.
UrlParser::Step UrlParser::path(int c) {
    const bool slash = c == '/' || (special() && c == '\\');
    if (c == kEof || slash || (!override_ && (c == '?' || c == '#'))) {
        const bool dotSegment = mayBeDotSegment(buffer_);
        if (dotSegment && isDoubleDot(buffer_)) {
            shortenPath();
            // A dot segment at the end leaves an empty last segment, so /a/b/.. gives /a/. Before
            // a slash nothing is added, as the next segment brings its own.
            if (!slash) {
                appendSegment("");
            }
        } else if (dotSegment && isSingleDot(buffer_)) {
            if (!slash) {
                appendSegment("");
            }
        } else {
            // Only the first segment of a file path can name a drive; C| is stored as C:, the form
            // shortenPath recognises.
            if (url_.scheme_ == "file" && url_.path_.empty() && isWindowsDriveLetter(buffer_)) {
                buffer_[1] = ':';
            }
            appendSegment(buffer_);
        }
        buffer_.clear();
        if (c == '?') {
            url_.query_ = std::string();
            state_ = State::Query;
        }
        if (c == '#') {
            url_.fragment_ = std::string();
            state_ = State::Fragment;
        }
    } else {
        const std::string_view stops =
            special() ? (override_ ? "/\\" : "/\\?#") : (override_ ? "/" : "/?#");
        // % isn't in the path set, so %2e reaches isSingleDot and isDoubleDot unchanged.
        percentEncodeInto(buffer_, takeRun(stops), EncodeSet::Path);
    }
    return Step::Continue;
}

// Appends straight to the path, without segments or dot handling. Runs stop at a space so that the
// space branch can judge it.
UrlParser::Step UrlParser::opaquePath(int c) {
    if (c == '?') {
        url_.query_ = std::string();
        state_ = State::Query;
    } else if (c == '#') {
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else if (c == ' ') {
        // Spaces that end an opaque path before its query or fragment are dropped,
        // so that serialising and parsing again gives the same URL: the input was
        // trimmed of trailing spaces, but such a path would end in them.
        // The whole run of spaces is decided at once: looking ahead from every space of
        // a long run would take time that grows with the square of its length.
        const std::string_view rest = remaining();
        const std::size_t more = std::min(rest.find_first_not_of(' '), rest.size());
        const int next = at(pointer_ + 1 + static_cast<std::ptrdiff_t>(more));
        if (next != '?' && next != '#') {
            // The extra one is the current space, which rest doesn't include. With two spaces
            // before ?, more is 1 and both are dropped; before a letter both are kept.
            url_.path_.append(more + 1, ' ');
        }
        pointer_ += static_cast<std::ptrdiff_t>(more);
    } else if (c != kEof) {
        percentEncodeInto(url_.path_, takeRun("?# "), EncodeSet::C0Control);
    }
    return Step::Continue;
}

// With UTF-8 as the only encoding, encoding the query as it is read gives what
// collecting it and encoding it at its end gives.
UrlParser::Step UrlParser::query(int c) {
    if (!url_.query_) {
        url_.query_ = std::string();
    }
    if (!override_ && c == '#') {
        url_.fragment_ = std::string();
        state_ = State::Fragment;
    } else if (c != kEof) {
        // An override has no stop byte, so the rest is taken at once and # becomes %23.
        percentEncodeInto(*url_.query_, takeRun(override_ ? "" : "#"),
                          special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
    }
    return Step::Continue;
}

UrlParser::Step UrlParser::fragment(int c) {
    if (c != kEof) {
        if (!url_.fragment_) {
            url_.fragment_ = std::string();
        }
        percentEncodeInto(*url_.fragment_, takeRun(""), EncodeSet::Fragment);
    }
    return Step::Continue;
}

// Removes the last segment, so /a/b becomes /a and an empty path stays empty. A file path that is
// just a drive letter is kept: .. can't climb out of /C:.
void UrlParser::shortenPath() {
    std::string& path = url_.path_;
    if (path.empty()) {
        return;
    }
    const std::size_t last = path.rfind('/');
    if (url_.scheme_ == "file" && last == 0 && isNormalizedWindowsDriveLetter(path.substr(1))) {
        return;
    }
    path.erase(last);
}

// Rebuilds href_ from the other members, so it must run after they change.
void Url::serialize() {
    href_.clear();
    href_.reserve(scheme_.size() + host_.size() + path_.size() + 16 +
                  (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0));
    href_ += scheme_;
    href_ += ':';
    if (hasHost_) {
        href_ += "//";
        if (!username_.empty() || !password_.empty()) {
            href_ += username_;
            if (!password_.empty()) {
                href_ += ':';
                href_ += password_;
            }
            href_ += '@';
        }
        href_ += host_;
        if (port_) {
            href_ += ':';
            href_ += std::to_string(*port_);
        }
    } else if (!opaquePath_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/') {
        // Without it the empty first segment would read back as an authority.
        href_ += "/.";
    }
    href_ += path_;
    if (query_) {
        href_ += '?';
        href_ += *query_;
    }
    if (fragment_) {
        href_ += '#';
        href_ += *fragment_;
    }
}

// A failed parse discards the partly filled Url. The base may be null; it is only read, and must
// live until the call returns.
std::optional<Url> Url::parse(std::string_view input, const Url* base) {
    // Built in place in the result, which saves moving every member once.
    std::optional<Url> url(std::in_place, ConstructionKey{});
    UrlParser parser(input, *url, base, std::nullopt);
    if (!parser.run()) {
        return std::nullopt;
    }
    url->serialize();
    return url;
}

// The base is parsed first, so a bad base fails the call even when the input is a whole URL by
// itself.
std::optional<Url> Url::parse(std::string_view input, std::string_view base) {
    const auto baseUrl = parse(base);
    return baseUrl ? parse(input, &*baseUrl) : std::nullopt;
}

// Keeps the last text and its result, failures included, so repeating a text costs one comparison.
// The returned reference shows the new result after a call with other text.
const std::optional<Url>& LastParsedUrl::parse(std::string_view input) {
    if (input != input_) {
        url_ = Url::parse(input);
        input_.assign(input);
    }
    return url_;
}

std::string Url::hostWithPort() const {
    return port_ ? host_ + ':' + std::to_string(*port_) : host_;
}

// Empty both without a query and with a bare ?, although href_ keeps that ?.
std::string Url::search() const {
    return query_ && !query_->empty() ? '?' + *query_ : std::string();
}

std::string Url::hash() const {
    return fragment_ && !fragment_->empty() ? '#' + *fragment_ : std::string();
}

std::string Url::origin() const {
    if (scheme_ == "blob") {
        const auto inner = parse(path_);
        if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) {
            return inner->origin();
        }
        return "null";
    }
    if (scheme_ == "file" || !isSpecialScheme(scheme_)) {
        return "null";
    }
    return scheme_ + "://" + hostWithPort();
}

bool Url::sameOrigin(const Url& other) const {
    return scheme_ == other.scheme_ && hasHost_ == other.hasHost_ && host_ == other.host_ &&
           port_ == other.port_;
}

namespace {

// The URL the URL Pattern standard's component canonicalisers start from.
Url dummyUrl() {
    return *Url::parse("https://dummy.invalid/");
}

}  // namespace

// Fails on an empty value or one with a port; text from a /, \, ? or # on is ignored, as host
// stops there.
std::optional<std::string> UrlComponents::hostname(std::string_view value) {
    Url url = dummyUrl();
    UrlParser parser(value, url, nullptr, UrlParser::State::Hostname);
    if (!parser.run()) {
        return std::nullopt;
    }
    return url.host_;
}

std::optional<std::string> UrlComponents::port(std::string_view value,
                                               std::optional<std::string_view> scheme) {
    Url url = dummyUrl();
    // Must precede the parser, which reads the scheme when built; the scheme also decides which
    // port counts as default, so 443 with https gives an empty string.
    if (scheme) {
        url.scheme_ = *scheme;
    }
    url.port_.reset();
    UrlParser parser(value, url, nullptr, UrlParser::State::Port);
    if (!parser.run()) {
        return std::nullopt;
    }
    return url.port_ ? std::to_string(*url.port_) : std::string();
}

// A value without a leading slash gets the prefix /-, removed again at the end: b is parsed as /-b
// and comes back as b. The - keeps a leading .. from being taken as a dot segment.
std::string UrlComponents::pathname(std::string_view value) {
    const bool leadingSlash = !value.empty() && value.front() == '/';
    Url url = dummyUrl();
    // The parser appends to the path, so the dummy's own / has to go first.
    url.path_.clear();
    std::string input = leadingSlash ? std::string() : std::string("/-");
    input += value;
    UrlParser parser(input, url, nullptr, UrlParser::State::PathStart);
    parser.run();
    // Dot segments can remove the prefix: x/../.. leaves only /, and substr(2) would throw on it.
    return leadingSlash ? url.path_ : url.path_.substr(std::min<std::size_t>(2, url.path_.size()));
}

// No prefix is needed, since opaquePath adds no slash. A ? or # ends the path, and what follows
// goes into the dummy's other members.
std::string UrlComponents::opaquePathname(std::string_view value) {
    Url url = dummyUrl();
    url.path_.clear();
    url.opaquePath_ = true;
    UrlParser parser(value, url, nullptr, UrlParser::State::OpaquePath);
    parser.run();
    return url.path_;
}

// Expects the text without its ?, as a leading one would be kept as content. The special scheme of
// the dummy makes ' come out as %27.
std::string UrlComponents::search(std::string_view value) {
    Url url = dummyUrl();
    url.query_ = std::string();
    UrlParser parser(value, url, nullptr, UrlParser::State::Query);
    parser.run();
    return url.query_.value_or(std::string());
}

// Expects no leading #; the fragment set doesn't hold #, so it would stay in the result.
std::string UrlComponents::hash(std::string_view value) {
    Url url = dummyUrl();
    url.fragment_ = std::string();
    UrlParser parser(value, url, nullptr, UrlParser::State::Fragment);
    parser.run();
    return url.fragment_.value_or(std::string());
}

// Doesn't use the parser, so the UTF-8 repair is done here, and a tab isn't removed but becomes
// %09.
std::string UrlComponents::userinfo(std::string_view value) {
    return percentEncode(toWellFormedUtf8(value), EncodeSet::Userinfo);
}

// The match is exact, so the scheme must already be lowercase, as the scheme state makes it.
bool isSpecialScheme(std::string_view scheme) {
    return findSpecialScheme(scheme) != nullptr;
}

// Empty both for an unknown scheme and for file, which has no default port.
std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
    const SpecialScheme* special = findSpecialScheme(scheme);
    return special == nullptr ? std::nullopt : special->port;
}

}  // namespace halvardine::url
