#pragma once
#include "launcher/services/ClientLinkView.h"

namespace kv {

// What the launcher does once the game client has ended, decided from what
// the client link and the settings say at that moment.
struct AfterClientDecision {
    struct Facts {
        ClientLinkFacts link;
        bool startedBySteam = false;
        bool consoleFlag = false;
        uint64_t consolePersistence = 0;  // the preference, read as hexadecimal; 0 when missing
    };

    enum class Outcome {
        GraphicsPrompt,            // graphics text on the console, then the prompt
        KeepOpenWithGraphicsText,  // console kept open, graphics text shown
        KeepOpenForConsole,        // console kept open, the console-review text shown
        ExitLauncher,
    };

    static Outcome Decide(const Facts& facts);
};

}  // namespace kv
