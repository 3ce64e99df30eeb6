#pragma once
#include "launcher/services/FileMoveEvents.h"

namespace kv {

// Follows none of the client's file moves (no progress dialog, no retry at
// exit), so quitting never waits for them: for runs without windows.
class NoFileMoves : public FileMoveEvents {
public:
    void Begin() override {}
    void Queued(const std::string&, const std::string&) override {}
    void Result(int, int, const std::string&, const std::string&) override {}
    void End() override {}
    bool Running() const override { return false; }
    void FoldersGiven(const std::string&, const std::string&) override {}
};

}  // namespace kv
