#pragma once

namespace halvardine::desktop {

// A one-shot decision taken synchronously while a close or exit request is being
// delivered: any party may send prevent() while it sees the request; the shell
// reads it once, right after the last party, and later sends change nothing.
class PreventDecision {
  public:
    void prevent() {
        if (!read_) {
            prevented_ = true;
        }
    }
    bool readOnce() {
        read_ = true;
        return prevented_;
    }

  private:
    bool prevented_ = false;
    bool read_ = false;
};

}  // namespace halvardine::desktop
