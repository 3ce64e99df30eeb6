#pragma once
#include "launcher/services/FileMoveEvents.h"

namespace kv {

// The client's file moves as this build follows them: not at all (no progress
// dialog, no retry at exit), so quitting never waits for them.
class NoFileMoves : public FileMoveEvents {
public:
    void Begin() override {}
    void Queued(const std::string&, const std::string&) override {}
    void Result(int, int, const std::string&, const std::string&) override {}
    void End() override {}
    bool Running() const override { return false; }
};

}  // namespace kv
