// What one gate decision costs on the call path. Each iteration builds the call
// record and responder that a transport would hand over, so CallSetup measures
// that part alone and the gate's own share is the difference.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/message_protocol.hpp"
#include "bridge/scheme_protocol.hpp"
#include "policy/gate.hpp"

namespace halvardine::policy {
namespace {

constexpr std::string_view kInvokeKey = "Hx4.k9!zQ0ab&Lm2]wPc";

// Answers the channel fetch at once, as the channel group does for a stored body.
class ChannelGroup : public CommandGroup {
  public:
    std::string_view name() const override { return "__SHELL_CHANNEL__"; }
    bool handle(bridge::CallRecord& call, const Resolution&,
                bridge::Responder& responder) override {
        if (call.commandKey != "fetch") {
            return false;
        }
        responder.respond(bridge::OkJson{"null"});
        return true;
    }
};

struct Bench {
    Bench() { groups.add(std::make_unique<ChannelGroup>()); }

    bridge::CallRecord call(std::string commandKey) const {
        return bridge::CallRecord{.commandKey = std::move(commandKey),
                                  .successCallback = 1,
                                  .errorCallback = 2,
                                  .pageUrl = page,
                                  .body = bridge::JsonText{"null"},
                                  .invokeKey = std::string(kInvokeKey)};
    }

    bridge::Responder responder() {
        return bridge::Responder([this](bridge::Answer) { ++answers; });
    }

    const CommandAuthority authority = CommandAuthority::compiledIn();
    const CustomSchemeTable schemes;
    CommandGroupRegistry groups;
    const url::Url page = *url::Url::parse("https://app.example.com/desktop");
    const WindowReference window{.windowLabel = "main"};
    const CallingWebView caller{.label = "main", .window = window};
    benchmark::IterationCount answers = 0;
    const Gate gate{{.invokeKey = std::string(kInvokeKey),
                     .frontendLocation = page,
                     .authority = authority,
                     .schemes = schemes,
                     .groups = groups}};
};

void CallSetup(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        auto call = bench.call("plugin:window|internal_toggle_maximize");
        auto responder = bench.responder();
        benchmark::DoNotOptimize(call);
        responder.respond(bridge::errorMessage("Command x not allowed by ACL"));
    }
}
BENCHMARK(CallSetup);

void GateRefusesCataloguedCommand(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        bench.gate.receive(bench.call("plugin:window|internal_toggle_maximize"), bench.caller,
                           bench.responder());
    }
    if (bench.answers != state.iterations()) {
        state.SkipWithError("a call went unanswered");
    }
}
BENCHMARK(GateRefusesCataloguedCommand);

void GatePassesChannelFetch(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        bench.gate.receive(bench.call(std::string(kChannelFetchKey)), bench.caller,
                           bench.responder());
    }
    if (bench.answers != state.iterations()) {
        state.SkipWithError("a call went unanswered");
    }
}
BENCHMARK(GatePassesChannelFetch);

// The shell's whole native share of a refused call, as the benchmark page makes it:
// reading what the transport handed over, the gate, and building the answer the
// transport sends back. The rest of a round trip is the engine's.
void SchemeCallRefused(benchmark::State& state) {
    Bench bench;
    bridge::HeaderMap headers;
    headers.set("Content-Type", "application/json");
    headers.set("Origin", "https://app.example.com");
    headers.set("Shell-Callback", "3141592653");
    headers.set("Shell-Error", "2718281828");
    headers.set("Shell-Invoke-Key", std::string(kInvokeKey));
    url::LastParsedUrl origins;  // kept by the web view from one request to the next
    for (auto _ : state) {
        bridge::SchemeRequest request{.method = "POST",
                                      .path = "/plugin%3Awebview%7Cprint",
                                      .headers = headers,
                                      .body = {'{', '}'}};
        auto outcome = bridge::readSchemeBody(std::get<bridge::PendingBody>(
            bridge::readSchemeHeaders(std::move(request), bridge::WebViewState::Alive, origins)));
        bench.gate.receive(std::get<bridge::CallRecord>(std::move(outcome)), bench.caller,
                           bridge::Responder([&bench](bridge::Answer answer) {
                               benchmark::DoNotOptimize(bridge::schemeResponse(answer));
                               ++bench.answers;
                           }));
    }
    if (bench.answers != state.iterations()) {
        state.SkipWithError("a call went unanswered");
    }
}
BENCHMARK(SchemeCallRefused);

void MessageCallRefused(benchmark::State& state) {
    Bench bench;
    const std::string posted =
        "https://app.example.com/desktop\n" + std::string(kInvokeKey) +
        "\n{\"cmd\":\"plugin:webview|print\",\"callback\":3141592653,\"error\":2718281828,"
        "\"options\":{\"customProtocolIpcBlocked\":true},\"payload\":{}}";
    url::LastParsedUrl frames;  // kept by the web view from one message to the next
    for (auto _ : state) {
        auto message = bridge::readRelayedMessage(posted);
        auto outcome = bridge::readScriptMessage(*message, frames);
        auto& call = std::get<bridge::CallRecord>(outcome);
        const std::uint32_t success = call.successCallback;
        const std::uint32_t error = call.errorCallback;
        bench.gate.receive(
            std::move(call), bench.caller,
            bridge::Responder([&bench, success, error](bridge::Answer answer) {
                benchmark::DoNotOptimize(bridge::answerReply(answer, success, error));
                ++bench.answers;
            }));
    }
    if (bench.answers != state.iterations()) {
        state.SkipWithError("a call went unanswered");
    }
}
BENCHMARK(MessageCallRefused);

}  // namespace
}  // namespace halvardine::policy
