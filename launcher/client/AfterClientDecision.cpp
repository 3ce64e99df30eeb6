#include "launcher/client/AfterClientDecision.h"

AfterClientDecision::Outcome AfterClientDecision::Decide(const Facts& f) {
    // A client that was served but ended early, or reported problems outside
    // a confirm period, points at a graphics mode that does not work.
    const bool endedEarly = f.loadingPercent < 25 || (!f.confirmSeen && f.problemCount > 0);
    if (f.hasLink && !f.closeRequested && f.linkState == 2 && !f.startedBySteam && endedEarly)
        return Outcome::GraphicsPrompt;
    if (f.consoleFlag && (f.problemCount > 0 || f.consolePersistence != 0))
        return f.problemCount > 0 ? Outcome::KeepOpenWithGraphicsText : Outcome::KeepOpenForConsole;
    return Outcome::ExitLauncher;
}
