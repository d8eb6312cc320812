// Reading a page call's JSON: a scheme body and a fallback message as the worker pool
// reads them (both are over the size read on the main thread), each 1 MiB of ledger-like
// rows or of deeply nested values. Beside the time, each reports the most heap one read
// held at once, as a multiple of its input (heap_per_byte).
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/message_protocol.hpp"
#include "bridge/scheme_protocol.hpp"
#include "heap_peak.hpp"

namespace halvardine::bridge {
namespace {

constexpr std::size_t kTargetBytes = std::size_t{1} << 20;

// Rows of the kind the app sends when it hands a ledger to a command: short texts,
// amounts, dates and flags.
std::string ledgerRows() {
    std::string text = "[";
    for (int row = 0; text.size() < kTargetBytes; ++row) {
        if (row != 0) {
            text += ',';
        }
        text += R"({"id":)" + std::to_string(100000 + row) + R"(,"date":"2024-03-)" +
                std::to_string(10 + row % 19) +
                R"(","account":"4000 Revenue","counterparty":"Østergaard & Søn ApS",)"
                R"("description":"Invoice 2024-)" +
                std::to_string(row) + R"( \u2014 consulting, March","amount":)" +
                std::to_string(row * 37 % 100000) + "." + std::to_string(10 + row % 90) +
                R"(,"vat":0.25,"currency":"EUR","tags":["q1","services"],"reconciled":)" +
                (row % 3 == 0 ? "true" : "false") + R"(,"memo":null})";
    }
    return text + "]";
}

// Objects nested 40,000 levels deep, about as deep as the page's JSON.stringify
// writes, side by side in one array until the text holds 1 MiB.
std::string nestedValues() {
    constexpr int kLevels = 40000;
    std::string chain;
    for (int level = 0; level < kLevels; ++level) {
        chain += R"({"k":)";
    }
    chain += "1";
    chain.append(kLevels, '}');
    std::string text = "[";
    while (text.size() < kTargetBytes) {
        if (text.size() > 1) {
            text += ',';
        }
        text += chain;
    }
    return text + "]";
}

PendingBody pendingBody(const std::string& body) {
    SchemeRequest request{.method = "POST", .path = "/plugin%3Aledger%7Cimport"};
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Origin", "https://app.example.com");
    request.headers.set("Shell-Callback", "3141592653");
    request.headers.set("Shell-Error", "2718281828");
    request.headers.set("Shell-Invoke-Key", "Hx4.k9!zQ0ab&Lm2]wPc");
    request.body = Bytes(body.begin(), body.end());
    url::LastParsedUrl origins;
    return std::get<PendingBody>(
        readSchemeHeaders(std::move(request), WebViewState::Alive, origins));
}

// Runs one read per iteration, each of which must give a call record, and reports the
// bytes read and the most heap one read held, per byte of its input.
template <typename Read>
void measureReads(benchmark::State& state, std::size_t bytes, Read read) {
    std::size_t heapPeak = 0;
    for (auto _ : state) {
        const bench::HeapPeak peak;
        auto outcome = read();
        if (!std::holds_alternative<CallRecord>(outcome)) {
            state.SkipWithError("the call was refused");
            return;
        }
        benchmark::DoNotOptimize(outcome);
        heapPeak = peak.bytes();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["heap_per_byte"] = static_cast<double>(heapPeak) / static_cast<double>(bytes);
}

// Each read copies the body into the request first, as the web-view layer hands it
// over; at memory speed that copy is a small part of the time.
void readBody(benchmark::State& state, const std::string& body) {
    const PendingBody pending = pendingBody(body);
    measureReads(state, body.size(), [&] { return readSchemeBody(pending); });
}

void readMessage(benchmark::State& state, const std::string& payload) {
    const ScriptMessage message{
        .text = R"({"cmd":"plugin:ledger|import","callback":3141592653,"error":2718281828,)"
                R"("options":{"headers":{},"customProtocolIpcBlocked":true},"payload":)" +
                payload + "}",
        .frameUrl = "https://app.example.com/desktop",
        .invokeKey = "Hx4.k9!zQ0ab&Lm2]wPc",
    };
    url::LastParsedUrl frames;
    measureReads(state, message.text.size(), [&] { return readScriptMessage(message, frames); });
}

void SchemeBodyLedgerRows(benchmark::State& state) {
    readBody(state, ledgerRows());
}
BENCHMARK(SchemeBodyLedgerRows)->Unit(benchmark::kMillisecond);

void SchemeBodyNestedValues(benchmark::State& state) {
    readBody(state, nestedValues());
}
BENCHMARK(SchemeBodyNestedValues)->Unit(benchmark::kMillisecond);

void MessageLedgerRows(benchmark::State& state) {
    readMessage(state, ledgerRows());
}
BENCHMARK(MessageLedgerRows)->Unit(benchmark::kMillisecond);

void MessageNestedValues(benchmark::State& state) {
    readMessage(state, nestedValues());
}
BENCHMARK(MessageNestedValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halvardine::bridge
