#pragma once
#include <cstdint>
#include <string>

#include "launcher/services/ClientQuitAnswers.h"
#include "support/fakes/Recording.h"

namespace kv {

// What the launcher's dialogs would tell the client about quitting (UI
// thread), logged as "Client.QuitAnswer <byte>" and "Client.Close"; every
// message counts as written.
class RecordingQuitAnswers : public ClientQuitAnswers, public Recording {
public:
    using Recording::Recording;
    bool SendQuitAnswer(uint8_t answer) override {
        log.Record("Client.QuitAnswer " + std::to_string(answer));
        return true;
    }
    bool RequestClientClose() override {
        log.Record("Client.Close");
        return true;
    }
};

}  // namespace kv
