#pragma once
#include <cstdint>

#include "launcher/services/FileMoveProgress.h"

namespace kv {

// The file-move progress window as the test sees it: open or not, and its bar (UI thread).
class FakeMoveProgress : public FileMoveProgress {
public:
    void Show(uint32_t doneNow, uint32_t totalNow) override {
        open = true;
        finished = doneNow;
        total = totalNow;
    }
    void Close() override { open = false; }

    bool open = false;
    uint32_t finished = 0;
    uint32_t total = 0;
};

}  // namespace kv
