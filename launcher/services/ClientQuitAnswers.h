#pragma once
#include <cstdint>

namespace kv {

// What the launcher's dialogs tell the client about quitting (UI thread).
class ClientQuitAnswers {
public:
    virtual ~ClientQuitAnswers() = default;
    // QuitAnswer with its byte (0: a launcher dialog has closed), only while the
    // link is ready. True when written.
    virtual bool SendQuitAnswer(uint8_t answer) = 0;
    // Records the close request; asks the client to close once the link is
    // ready. True when written.
    virtual bool RequestClientClose() = 0;
};

}  // namespace kv
