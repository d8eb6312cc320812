/*
 * Sends page calls through the gate, which drops, refuses or dispatches them, and checks
 * everything that follows from each call. GateHarness holds a gate with chosen grant tables, and
 * its send method makes one call and returns the answers, group calls and diagnostic lines as an
 * Outcome. The expected results fix the order of the checks: the invoke key, then the length of
 * the command key, then the grants, then dispatch to a group or to the application's handler.
 * Other tests call the key splitter, the grant lookup and the diagnostic throttle directly.
 */
#include "policy/gate.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/command_key.hpp"

namespace halvardine::policy {
namespace {

// The right key for every gate built here. The wrong keys in the tests are small edits of it or
// unrelated text.
constexpr std::string_view kInvokeKey = "Hx4.k9!zQ0ab&Lm2]wPc";
constexpr const char* kFrontend = "https://app.example.com/desktop";
// Shares its origin with the frontend's address, which makes it a local page; the next one has
// another host and so counts as remote.
constexpr const char* kLocalPage = "https://app.example.com/desktop/ledger";
constexpr const char* kRemotePage = "https://partner.example.org/embed";

// Throws on a mistyped address, which GoogleTest reports as a failure of the running test, instead
// of dereferencing an empty optional.
url::Url url(std::string_view text) {
    auto parsed = url::Url::parse(text);
    if (!parsed) {
        throw std::invalid_argument(std::string(text));
    }
    return *parsed;
}

// Everything a call led to: the answers sent (at most one is allowed), the calls
// the groups saw and the diagnostic lines written.
struct Outcome {
    std::vector<std::string> answers;
    std::vector<std::string> groupCalls;
    std::vector<std::string> diagnostics;
    // Compares all three lists, so a second answer or an unexpected diagnostic line fails a test
    // even when the first answer is right.
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
    const auto list = [&](const char* name, const std::vector<std::string>& items) {
        *out << name << "{";
        for (const auto& item : items) {
            *out << "\"" << item << "\" ";
        }
        *out << "} ";
    };
    list("answers", outcome.answers);
    list("groupCalls", outcome.groupCalls);
    list("diagnostics", outcome.diagnostics);
}

// The other two lists stay empty, so comparing with this also checks that no group saw the call
// and that no line was written.
Outcome refused(std::string message) {
    return {.answers = {std::move(message)}};
}
Outcome notAllowed(const std::string& key) {
    return refused("Command " + key + " not allowed by ACL");
}
// For a group's command the name is the command alone, such as "shade"; for an application command
// it is the whole key.
Outcome notFound(const std::string& name) {
    return refused("Command " + name + " not found");
}
// Takes the line as RecordingGroup logs it, for example "window close approved".
Outcome served(std::string groupCall) {
    return {.answers = {"ok"}, .groupCalls = {std::move(groupCall)}};
}

// A command group that logs each call as "group command", with " approved" when
// the grant tables approved it, and serves (answers "ok") only the listed commands.
class RecordingGroup : public CommandGroup {
  public:
    RecordingGroup(std::string name, std::set<std::string> serves, std::vector<std::string>& log)
        : name_(std::move(name)), serves_(std::move(serves)), log_(log) {}

    std::string_view name() const override { return name_; }

    bool handle(bridge::CallRecord& call, const Resolution& resolution,
                bridge::Responder& responder) override {
        // Logged before the check below, so a command that the group does not serve still leaves a
        // trace. The command key seen here is the bare command: the gate has already taken off the
        // prefix, the group and any further parts.
        log_.push_back(name_ + " " + call.commandKey + (resolution ? " approved" : ""));
        if (!serves_.contains(call.commandKey)) {
            // Leaves the responder unused, and the gate then answers that the command was not
            // found.
            return false;
        }
        responder.respond(bridge::OkJson{"null"});
        return true;
    }

  private:
    std::string name_;
    std::set<std::string> serves_;
    std::vector<std::string>& log_;
};

// A gate over the compiled-in catalogue and the given grant tables, with the
// channel group registered as the shell registers it, and a window "main" holding
// a web view "main".
class GateHarness {
  public:
    // Without arguments there are no grants, and the application's handler knows no command.
    explicit GateHarness(ResolvedPolicy policy = {},
                         ApplicationHandler application = handleNoApplicationCommand)
        : authority(compiledInManifests(), std::move(policy)),
          gate(GateDependencies{
              .invokeKey = std::string(kInvokeKey),
              .frontendLocation = url(kFrontend),
              .authority = authority,
              .schemes = schemes,
              .groups = groups,
              .application = std::move(application),
              .diagnostics =
                  [this](std::string_view line) { outcome.diagnostics.emplace_back(line); },
              .clock = [this] { return now; },
          }) {
        // Comes after the gate has been built, which works because the gate reads this same
        // registry when a call arrives.
        addGroup("__SHELL_CHANNEL__", {"fetch"});
    }

    void addGroup(std::string name, std::set<std::string> serves) {
        groups.add(std::make_unique<RecordingGroup>(std::move(name), std::move(serves),
                                                    outcome.groupCalls));
    }

    // Each call comes `step` after the one before.
    Outcome send(std::string commandKey, std::string_view page = kLocalPage,
                 std::string_view invokeKey = kInvokeKey) {
        // Clears the outcome in place. The groups keep a reference to its groupCalls list, so the
        // object itself must never be replaced by another.
        outcome = {};
        // Moves the clock before the call, so the first call comes one step after the clock's
        // zero.
        now += step;
        gate.receive(bridge::CallRecord{.commandKey = std::move(commandKey),
                                        .successCallback = 1,
                                        .errorCallback = 2,
                                        .pageUrl = url(page),
                                        .body = bridge::JsonText{"null"},
                                        .invokeKey = std::string(invokeKey)},
                     caller, bridge::Responder([this](bridge::Answer answer) {
                         // An error has to carry a JSON string, or get throws. Of a successful
                         // answer only the fact is kept, not the value.
                         if (const auto* error = std::get_if<bridge::ErrorJson>(&answer)) {
                             outcome.answers.push_back(error->value.get<std::string>());
                         } else {
                             outcome.answers.emplace_back("ok");
                         }
                     }));
        // The copy is made as soon as receive returns, so an answer given later would not be in
        // it.
        return outcome;
    }

    // Members are initialised in the order of declaration, so the tables must come before the gate
    // that is built over them. The gate comes last and is destroyed first, while everything its
    // callbacks use is still alive.
    CommandAuthority authority;
    CustomSchemeTable schemes;
    CommandGroupRegistry groups;
    WindowReference window{.windowLabel = "main"};
    // Refers to the window above, which therefore has to be declared first.
    CallingWebView caller{.label = "main", .window = window};
    Outcome outcome;
    // The gate reads the time from here, so tests move the clock themselves and never sleep.
    std::chrono::steady_clock::time_point now;
    // With a full second between calls, each dropped call is due a diagnostic line of its own, so
    // none is held back unless a test shortens the step.
    std::chrono::milliseconds step{1000};
    Gate gate;
};

// The gate as compiled in: no grant, so every call is refused except the channel
// fetch, and calls with a wrong invoke key are dropped with one diagnostic line.
TEST(Gate, CompiledInPolicyOutcomes) {
    struct Row {
        std::string key;
        std::string_view page;
        std::string_view invokeKey;
        Outcome expected;
    };
    // The rows are collected first and then sent in one loop through a single harness, so its
    // clock runs on from row to row.
    std::vector<Row> rows;
    // Adds one key with the right invoke key twice, once for each kind of page.
    const auto both = [&](const std::string& key, const Outcome& local, const Outcome& remote) {
        rows.push_back({key, kLocalPage, kInvokeKey, local});
        rows.push_back({key, kRemotePage, kInvokeKey, remote});
    };

    GateHarness harness;
    std::size_t catalogued = 0;
    for (const auto& [manifestKey, manifest] : harness.authority.manifests()) {
        // This key has no colon part. It must be skipped, because taking the text from position 5
        // of a string of four characters throws.
        if (manifestKey == "core") {
            continue;
        }
        // Turns a manifest key such as "core:window" into the group name "window".
        const std::string group = manifestKey.substr(std::string("core:").size());
        for (const auto& [identifier, permission] : manifest.permissions) {
            for (const std::string& command : permission.commands.allow) {
                const std::string key = "plugin:" + group + "|" + command;
                both(key, notAllowed(key), notAllowed(key));
                ++catalogued;
            }
        }
    }
    // Guards against a loop that silently finds fewer commands and so checks less. The count has
    // to be changed along with the catalogue, and a command that two permissions allow counts
    // twice.
    ASSERT_EQ(catalogued, 163u);

    // All of these start with "plugin:" and are therefore judged by the grants, however incomplete
    // they are. The exemption of the channel fetch is exact: another letter case or a further part
    // after "fetch" loses it.
    for (const std::string key :
         {"plugin:", "plugin:window", "plugin:|", "plugin:ledger|sum",
          "plugin:__SHELL_CHANNEL__|other", "plugin:__SHELL_CHANNEL__|Fetch",
          "plugin:__SHELL_CHANNEL__|fetch|more", "plugin:__SHELL_CHANNEL__"}) {
        both(key, notAllowed(key), notAllowed(key));
    }
    // Keys without the exact, case-sensitive prefix name application commands, and
    // the application defines none.
    for (const std::string key : {"Plugin:window|close", "PLUGIN:webview|print", "plugin",
                                  "plugin;window|close", "save_ledger", ""}) {
        // A local page's application command needs no grant here, so it reaches the handler, which
        // does not know it. From a remote page the same key is already refused for want of a
        // grant.
        both(key, notFound(key), notAllowed(key));
    }
    const std::string fetch(kChannelFetchKey);
    // Served to both pages, but without " approved" in the log, because no entry granted it.
    both(fetch, served("__SHELL_CHANNEL__ fetch"), served("__SHELL_CHANNEL__ fetch"));
    // A key up to the bound is judged like any other; a longer one is refused with an
    // error that does not repeat it.
    const std::string longest =
        "plugin:window|" + std::string(bridge::kMaxCommandKeyBytes - 14, 'x');
    // "plugin:window|" takes 14 bytes, so this key has exactly the greatest length allowed, and
    // one more character passes it.
    both(longest, notAllowed(longest), notAllowed(longest));
    const Outcome tooLong = refused(bridge::commandKeyTooLong());
    both(longest + "x", tooLong, tooLong);
    // A short key like this would be "not found" on the local page. Getting the length error
    // instead shows that the length is checked before the key is sorted into group or application
    // commands.
    both(std::string(bridge::kMaxCommandKeyBytes + 1, 'x'), tooLong, tooLong);

    const std::string wrongKeys[] = {
        "Hx4.k9!zQ0ab&Lm2]wPd",             // the last character differs
        "Ix4.k9!zQ0ab&Lm2]wPc",             // the first character differs
        "",                                 // no key at all
        std::string(kInvokeKey) + "x",      // the right key and one more character
        std::string(kInvokeKey.substr(1)),  // the right key without its first character
        std::string(kInvokeKey.substr(0, kInvokeKey.size() - 1)),  // ... or its last
    };
    for (const std::string& wrongKey : wrongKeys) {
        // With the right invoke key these would give different results, among them a served fetch
        // and the length error. With a wrong one each gives the same: a diagnostic line and no
        // answer at all, so the invoke key must be checked before anything else.
        for (const std::string& key : {std::string("plugin:window|start_dragging"), fetch,
                                       std::string("save_ledger"), longest + "x"}) {
            for (const std::string_view page : {kLocalPage, kRemotePage}) {
                // "<line>" is a placeholder; the loop below puts it in place of the real text.
                rows.push_back({key, page, wrongKey, Outcome{.diagnostics = {"<line>"}}});
            }
        }
    }

    for (const Row& row : rows) {
        SCOPED_TRACE("key \"" + row.key + "\" from " + std::string(row.page) +
                     " with invoke key \"" + std::string(row.invokeKey) + "\"");
        Outcome outcome = harness.send(row.key, row.page, row.invokeKey);
        for (const std::string& line : outcome.diagnostics) {
            // A diagnostic must repeat neither the right key nor the one the page sent, since logs
            // are often read or kept by others.
            EXPECT_EQ(line.find(kInvokeKey), std::string::npos) << line;
            // An empty text is found at the start of any line, so the check would fail for the row
            // without a key.
            if (!row.invokeKey.empty()) {
                EXPECT_EQ(line.find(row.invokeKey), std::string::npos) << line;
            }
            EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        }
        // Only a single line is replaced. None, or two, stay as they are and fail the comparison.
        if (outcome.diagnostics.size() == 1) {
            outcome.diagnostics = {"<line>"};
        }
        EXPECT_EQ(outcome, row.expected);
    }
}

TEST(Gate, WrongKeyLinesAreBoundedToOneASecondPerWebViewWithTheCountHeldBack) {
    GateHarness harness;
    // A written line holds back further ones for a second. After the line at 0.3 s the next is due
    // from 1.3 s on, and the first call after that comes at 1.5 s.
    harness.step = std::chrono::milliseconds(300);
    const std::string line =
        "A page call was dropped because its invoke key did not match this launch's key.";
    std::vector<std::string> written;
    for (int call = 0; call < 9; ++call) {  // at 0.3, 0.6 ... 2.7 s
        const Outcome outcome = harness.send("plugin:window|close", kLocalPage, "wrong");
        EXPECT_TRUE(outcome.answers.empty());
        // Each send clears the outcome, so the lines have to be gathered here.
        written.insert(written.end(), outcome.diagnostics.begin(), outcome.diagnostics.end());
    }
    // Lines at 0.3, 1.5 (after 0.6, 0.9 and 1.2 were held back) and 2.7 s (1.8, 2.1, 2.4).
    EXPECT_EQ(
        written,
        (std::vector<std::string>{
            line,
            line + " 3 more such calls of this web view were dropped since the previous line.",
            line + " 3 more such calls of this web view were dropped since the previous line.",
        }));

    // Each web view has its own allowance.
    DiagnosticThrottle throttle;
    // The clock's zero is a valid time for the first line, so a web view that has not been seen
    // yet must not be treated as if it had written a line at zero.
    const auto start = std::chrono::steady_clock::time_point();
    // The result is the number of calls held back since the last line, or nothing when this call
    // must be held back as well. Zero therefore means "write", not "refuse".
    EXPECT_EQ(throttle.admit("main", start), 0u);
    EXPECT_EQ(throttle.admit("main", start + std::chrono::milliseconds(999)), std::nullopt);
    EXPECT_EQ(throttle.admit("other", start + std::chrono::milliseconds(999)), 0u);
    // The bound is inclusive: 999 ms is too early and 1000 ms is enough. The count of 1 is the
    // call held back above.
    EXPECT_EQ(throttle.admit("main", start + std::chrono::seconds(1)), 1u);
}

TEST(Gate, WritesDiagnosticsToStandardErrorByDefault) {
    const CommandAuthority authority = CommandAuthority::compiledIn();
    const CustomSchemeTable schemes;
    const CommandGroupRegistry groups;
    // Gives no diagnostics sink, application handler or clock, so the gate uses its defaults.
    const Gate gate({.invokeKey = std::string(kInvokeKey),
                     .frontendLocation = url(kFrontend),
                     .authority = authority,
                     .schemes = schemes,
                     .groups = groups});
    const WindowReference window{.windowLabel = "main"};
    bool answered = false;
    // Redirects the standard error of the process until the text is fetched below, so the call
    // under test has to come between the two.
    testing::internal::CaptureStderr();
    gate.receive(
        bridge::CallRecord{
            .commandKey = "plugin:window|close", .pageUrl = url(kLocalPage), .invokeKey = "wrong"},
        CallingWebView{.label = "main", .window = window},
        bridge::Responder([&](bridge::Answer) { answered = true; }));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answered);
    // Exactly one newline, and the next check finds it at the end, so the diagnostic is one
    // complete line.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
    EXPECT_TRUE(written.ends_with("\n")) << written;
    EXPECT_EQ(written.find("wrong"), std::string::npos) << written;
    EXPECT_EQ(written.find(kInvokeKey), std::string::npos) << written;
}

// The prefix must stand at the very start and in lower case. After it, the group runs to the first
// bar and the command to the next, and the rest is dropped. A missing command and an empty one
// give the same result, and a key without the prefix belongs to the application.
TEST(SplitCommandKey, SplitsGroupAndCommandAtBars) {
    struct Row {
        std::string_view key;
        CommandTarget expected;
    };
    for (const Row& row : {
             Row{"plugin:window|close", GroupCommand{"window", "close"}},
             Row{"plugin:window|close|ignored|too", GroupCommand{"window", "close"}},
             Row{"plugin:window", GroupCommand{"window", ""}},
             Row{"plugin:window|", GroupCommand{"window", ""}},
             Row{"plugin:|close", GroupCommand{"", "close"}},
             Row{"plugin:", GroupCommand{"", ""}},
             Row{"plugin", ApplicationCommand{}},
             Row{"Plugin:window|close", ApplicationCommand{}},
             Row{"xplugin:window|close", ApplicationCommand{}},
             Row{"", ApplicationCommand{}},
         }) {
        EXPECT_EQ(splitCommandKey(row.key), row.expected) << row.key;
    }
}

// Leaves the context at its default, which makes the entry apply to local pages.
PolicyEntry localEntry(std::vector<std::string> windowLabels,
                       std::vector<std::string> webviewLabels = {}) {
    return {.windowLabels = std::move(windowLabels), .webviewLabels = std::move(webviewLabels)};
}

// Applies to any window unless labels are given. A pattern that cannot be read does not fail here;
// it is kept in the entry and takes effect when a call is judged.
PolicyEntry remoteEntry(std::string pattern, std::vector<std::string> windowLabels = {"*"},
                        url::UrlPatternOptions options = {}) {
    return {.context = RemoteContext{PageAddressPattern(std::move(pattern), options)},
            .windowLabels = std::move(windowLabels)};
}

// The labels of a deny entry are ignored: one for the window "other", or one with no labels, still
// refuses the window "main". Its context does count, so a local deny leaves the remote page alone
// and the reverse. An unreadable pattern denies remote pages, since it cannot be ruled out that it
// was meant for them.
TEST(Gate, DenyEntriesBeatAllowEntriesWhateverTheirLabels) {
    const std::string key = "plugin:window|close";
    struct Row {
        const char* name;
        std::vector<PolicyEntry> denied;
        Outcome local;
        Outcome remote;
    };
    const Row rows[] = {
        {"no deny entry", {}, served("window close approved"), served("window close approved")},
        {"local deny for another window",
         {localEntry({"other"})},
         notAllowed(key),
         served("window close approved")},
        {"local deny without labels",
         {localEntry({})},
         notAllowed(key),
         served("window close approved")},
        {"remote deny for the partner page",
         {remoteEntry(kRemotePage, {})},
         served("window close approved"),
         notAllowed(key)},
        {"remote deny for another page",
         {remoteEntry("https://partner.example.org/other")},
         served("window close approved"),
         served("window close approved")},
        {"remote wildcard deny for the partner's whole site",
         {remoteEntry("https://partner.example.org/*")},
         served("window close approved"),
         notAllowed(key)},
        {"remote deny for any subdomain of another host",
         {remoteEntry("https://*.other.example/*")},
         served("window close approved"),
         served("window close approved")},
        {"remote deny whose named group spans the partner's path",
         {remoteEntry("https://:sub.example.org/:page")},
         served("window close approved"),
         notAllowed(key)},
        {"remote deny in another letter case, case ignored",
         {remoteEntry("https://partner.example.org/EMBED", {"*"}, {.ignoreCase = true})},
         served("window close approved"),
         notAllowed(key)},
        {"remote deny in another letter case",
         {remoteEntry("https://partner.example.org/EMBED")},
         served("window close approved"),
         served("window close approved")},
        {"remote deny whose pattern cannot be read",
         {remoteEntry("https://partner.example.org/(embed")},
         served("window close approved"),
         notAllowed(key)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ResolvedPolicy policy;
        // Both pages hold a grant, so a refusal in any row can only come from its deny entry.
        policy.allowed[key] = {localEntry({"main"}), remoteEntry(kRemotePage)};
        // In the first row this leaves the key in the table with an empty list, which denies
        // nothing.
        policy.denied[key] = row.denied;
        GateHarness harness(std::move(policy));
        harness.addGroup("window", {"close"});
        EXPECT_EQ(harness.send(key, kLocalPage), row.local);
        EXPECT_EQ(harness.send(key, kRemotePage), row.remote);
    }
}

// "(?:a+)+b" backtracks for a time that doubles with every "a" of an input without a
// "b"; its match is given up, and the entry then decides as if it could not be read.
TEST(Gate, AnEntryWhosePatternMatchIsGivenUpFailsClosed) {
    const std::string key = "plugin:window|close";
    const std::string slowPattern = "https://partner.example.org/:p((?:a+)+b)";
    // The final "c" rules out a match, but forty letters "a" can be split into groups in 2^39
    // ways, and a plain backtracking matcher would try them before giving the answer.
    const std::string page = "https://partner.example.org/" + std::string(40, 'a') + "c";
    ResolvedPolicy denying;
    // A grant that matches the page at once, so the refusal below must come from the slow deny
    // entry.
    denying.allowed[key] = {remoteEntry("https://partner.example.org/*")};
    denying.denied[key] = {remoteEntry(slowPattern)};
    GateHarness denied(std::move(denying));
    denied.addGroup("window", {"close"});
    EXPECT_EQ(denied.send(key, page), notAllowed(key));

    ResolvedPolicy allowing;
    // Now the slow pattern is the only grant. A match that was given up counts as a match for a
    // deny entry and as none for an allow entry, so the call is refused both ways.
    allowing.allowed[key] = {remoteEntry(slowPattern)};
    GateHarness allowed(std::move(allowing));
    allowed.addGroup("window", {"close"});
    EXPECT_EQ(allowed.send(key, page), notAllowed(key));
}

// One matching glob of either kind is enough, but each list is matched only with its own kind of
// label: the web view glob "web-?" does not approve a window named "web-1". Two empty lists
// approve nothing. Letter case counts, "?" stands for exactly one character, and "*" also covers a
// leading dot and a slash, unlike in many shells.
TEST(CommandAuthority, AllowEntriesMatchWindowOrWebviewLabelGlobs) {
    struct Row {
        std::vector<std::string> windowGlobs;
        std::vector<std::string> webviewGlobs;
        const char* windowLabel;
        const char* webviewLabel;
        bool approved;
    };
    const Row rows[] = {
        {{"main"}, {}, "main", "main", true},
        {{"Main"}, {}, "main", "main", false},
        {{"ma?n"}, {}, "main", "main", true},
        {{"ma?n"}, {}, "maain", "main", false},
        {{"m[a-c]in"}, {}, "main", "main", true},
        {{"m[!a-c]in"}, {}, "main", "main", false},
        {{"m[!a-c]in"}, {}, "mxin", "main", true},
        {{"*"}, {}, ".reports/q1", "main", true},
        {{"report-*"}, {}, "report-2024", "main", true},
        {{"other", "ma*"}, {}, "main", "main", true},
        {{"other"}, {"main"}, "main", "main", true},
        {{}, {"web-?"}, "main", "web-1", true},
        {{}, {"web-?"}, "web-1", "main", false},
        {{"other"}, {"other"}, "main", "main", false},
        {{}, {}, "main", "main", false},
    };
    const std::string key = "plugin:window|close";
    for (const Row& row : rows) {
        ResolvedPolicy policy;
        policy.allowed[key] = {localEntry(row.windowGlobs, row.webviewGlobs)};
        const CommandAuthority authority(compiledInManifests(), std::move(policy));
        const WindowReference window{.windowLabel = row.windowLabel};
        const CallingWebView caller{.label = row.webviewLabel, .window = window};
        const GrantLookup lookup = authority.resolve(key, LocalOrigin{}, caller);
        EXPECT_EQ(lookup.resolution.has_value(), row.approved)
            << "window " << row.windowLabel << ", web view " << row.webviewLabel;
    }
}

// The lookup returns every matching entry in the order of the table, not just the first, so a
// caller sees all the scopes that apply.
TEST(CommandAuthority, SelectsMatchingAllowEntriesInTableOrder) {
    const std::string key = "plugin:webview|print";
    ResolvedPolicy policy;
    policy.allowed[key] = {
        {.windowLabels = {"main"}, .scopeId = 1},
        {.context = RemoteContext{PageAddressPattern(kRemotePage)},
         .windowLabels = {"*"},
         .scopeId = 2},
        {.windowLabels = {"other"}, .scopeId = 3},
        {.webviewLabels = {"*"}, .scopeId = 4},
        {.context = RemoteContext{PageAddressPattern("https://partner.example.org/*")},
         .windowLabels = {"*"},
         .scopeId = 5},
        // A pattern that cannot be read allows nothing.
        {.context = RemoteContext{PageAddressPattern("https://partner.example.org/(embed")},
         .windowLabels = {"*"},
         .scopeId = 6},
    };
    const CommandAuthority authority(compiledInManifests(), std::move(policy));
    const WindowReference window{.windowLabel = "main"};
    const CallingWebView caller{.label = "main", .window = window};
    // Gives the scope ids of the approving entries. A refused call has no resolution and gives an
    // empty list. Each entry in this table must have a scope id, as it is read unchecked.
    const auto scopeIds = [&](const CallOrigin& origin) {
        std::vector<std::uint64_t> ids;
        for (const PolicyEntry& entry : authority.resolve(key, origin, caller)
                                            .resolution.value_or(std::vector<PolicyEntry>{})) {
            ids.push_back(*entry.scopeId);
        }
        return ids;
    };
    EXPECT_EQ(scopeIds(LocalOrigin{}), (std::vector<std::uint64_t>{1, 4}));
    // The query and fragment do not keep the exact pattern of scope 2 from matching. Scope 6 is
    // missing because its pattern cannot be read.
    EXPECT_EQ(scopeIds(RemoteOrigin{url(std::string(kRemotePage) + "?tab=2#top")}),
              (std::vector<std::uint64_t>{2, 5}));
    EXPECT_EQ(scopeIds(RemoteOrigin{url("https://partner.example.org/other")}),
              std::vector<std::uint64_t>{5});
    // A pattern without a port does not match an address with port 8443, not even the one that
    // ends in a wildcard.
    EXPECT_EQ(scopeIds(RemoteOrigin{url("https://partner.example.org:8443/embed")}),
              std::vector<std::uint64_t>{});
    // Keys are looked up exactly as they come: the trailing space is not trimmed, so no entry is
    // found.
    EXPECT_EQ(authority.resolve("plugin:webview|print ", LocalOrigin{}, caller).resolution,
              std::nullopt);
}

TEST(Gate, ApprovedCallsAreDispatchedOrAnsweredNotFound) {
    ResolvedPolicy policy;
    // Some of these are granted although nothing serves them, which separates "not found" from
    // "not allowed". The key "plugin:window|close|extra" needs its own entry because grants are
    // looked up under the whole key.
    for (const char* key : {"plugin:window|close", "plugin:window|shade", "plugin:ledger|sum",
                            "plugin:window|close|extra", "save_ledger"}) {
        policy.allowed[key] = {localEntry({"main"})};
    }
    std::vector<std::string> applicationCalls;
    // Records the call and declines it by returning false, so each application command ends as not
    // found.
    GateHarness harness(std::move(policy), [&](bridge::CallRecord& call,
                                               const Resolution& resolution, bridge::Responder&) {
        applicationCalls.push_back(call.commandKey + (resolution ? " approved" : ""));
        return false;
    });
    harness.addGroup("window", {"close"});
    // A later group of the same name is never consulted.
    harness.addGroup("window", {"close", "shade"});

    EXPECT_EQ(harness.send("plugin:window|close"), served("window close approved"));
    // Dispatch uses only the group and the command, so the group sees a plain "close".
    EXPECT_EQ(harness.send("plugin:window|close|extra"), served("window close approved"));
    // The second group would serve "shade", so this answer shows that only the first group of a
    // name is asked.
    EXPECT_EQ(
        harness.send("plugin:window|shade"),
        (Outcome{.answers = {"Command shade not found"}, .groupCalls = {"window shade approved"}}));
    // A missing group gets a message of its own, which names the group and not the command.
    EXPECT_EQ(harness.send("plugin:ledger|sum"), refused("plugin ledger not found"));
    // A remote page has no grant for these, and the channel fetch needs none.
    EXPECT_EQ(harness.send("plugin:window|close", kRemotePage), notAllowed("plugin:window|close"));
    EXPECT_EQ(harness.send(std::string(kChannelFetchKey), kRemotePage),
              served("__SHELL_CHANNEL__ fetch"));

    EXPECT_EQ(harness.send("save_ledger"), notFound("save_ledger"));
    EXPECT_EQ(harness.send("export_ledger"), notFound("export_ledger"));
    // The ungranted command reached the handler as well, only without approval, because this
    // policy has no application manifest.
    EXPECT_EQ(applicationCalls,
              (std::vector<std::string>{"save_ledger approved", "export_ledger"}));
}

// The harness's handler knows no command, so "not found" means that the call passed the grant
// check and "not allowed" that it did not. With the manifest flag set, the ungranted
// "export_ledger" no longer gets as far as the handler.
TEST(Gate, ApplicationManifestMakesLocalApplicationCommandsNeedAGrant) {
    ResolvedPolicy policy{.hasAppManifest = true};
    policy.allowed["save_ledger"] = {localEntry({"main"})};
    GateHarness harness(std::move(policy));
    EXPECT_EQ(harness.send("save_ledger"), notFound("save_ledger"));
    EXPECT_EQ(harness.send("export_ledger"), notAllowed("export_ledger"));
    EXPECT_EQ(harness.send("save_ledger", kRemotePage), notAllowed("save_ledger"));
}

// A group runs with the registry's lock only: the caller's window reference (and
// the authority, which is locked around it) must be free again, or a group that
// moves a web view to another window would deadlock.
TEST(Gate, ReleasesTheWindowReferenceBeforeDispatch) {
    class ProbingGroup : public CommandGroup {
      public:
        explicit ProbingGroup(const WindowReference& window) : window_(window) {}
        // Takes the channel group's name, so the channel fetch reaches this group without any
        // grant.
        std::string_view name() const override { return "__SHELL_CHANNEL__"; }
        bool handle(bridge::CallRecord&, const Resolution&, bridge::Responder&) override {
            windowWasFree = window_.mutex.try_lock();
            if (windowWasFree) {
                window_.mutex.unlock();
            }
            return true;
        }
        // Starts as false, so the test also fails if the group is never called.
        bool windowWasFree = false;

      private:
        const WindowReference& window_;
    };
    GateHarness harness;
    // The harness's own registry already has a group of this name, and the first one would be
    // asked instead of the probe.
    CommandGroupRegistry groups;
    auto probe = std::make_unique<ProbingGroup>(harness.window);
    // Taken before the pointer is moved away. The registry then owns the probe and has to live
    // until the last check.
    const ProbingGroup& probeView = *probe;
    groups.add(std::move(probe));
    const Gate gate({.invokeKey = std::string(kInvokeKey),
                     .frontendLocation = url(kFrontend),
                     .authority = harness.authority,
                     .schemes = harness.schemes,
                     .groups = groups});
    gate.receive(bridge::CallRecord{.commandKey = std::string(kChannelFetchKey),
                                    .pageUrl = url(kLocalPage),
                                    .invokeKey = std::string(kInvokeKey)},
                 harness.caller, bridge::Responder([](bridge::Answer) {}));
    EXPECT_TRUE(probeView.windowWasFree);
}

}  // namespace
}  // namespace halvardine::policy
