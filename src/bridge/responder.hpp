#pragma once

#include <functional>
#include <utility>

#include "bridge/answer.hpp"

namespace halvardine::bridge {

// Carries one call's answer back by the transport it came in on. It answers at
// most once: respond() consumes it, and a responder dropped unanswered sends
// nothing (the gate drops calls with a wrong invoke key that way). The transport's
// delivery function may be called from any thread and hands the answer to the
// main thread itself.
class Responder {
  public:
    using Deliver = std::function<void(Answer)>;

    explicit Responder(Deliver deliver) : deliver_(std::move(deliver)) {}
    Responder(Responder&& other) noexcept : deliver_(std::exchange(other.deliver_, nullptr)) {}
    Responder& operator=(Responder&& other) noexcept {
        deliver_ = std::exchange(other.deliver_, nullptr);
        return *this;
    }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    void respond(Answer answer) {
        if (auto deliver = std::exchange(deliver_, nullptr)) {
            deliver(std::move(answer));
        }
    }

    bool answered() const { return !deliver_; }

  private:
    Deliver deliver_;
};

}  // namespace halvardine::bridge
