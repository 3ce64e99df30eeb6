#include "launcher/client/AfterClientDecision.h"

namespace kv {

AfterClientDecision::Outcome AfterClientDecision::Decide(const Facts& f) {
    // A client that was served but ended early, or reported problems outside
    // a confirm period, points at a graphics mode that does not work.
    const ClientLinkFacts& link = f.link;
    const bool endedEarly = link.loadingPercent < 25 || (!link.confirmSeen && link.ProblemCount() > 0);
    if (!link.closeRequested && link.state == ClientLinkFacts::State::Ready && !f.startedBySteam && endedEarly)
        return Outcome::GraphicsPrompt;
    if (f.consoleFlag && (link.ProblemCount() > 0 || f.consolePersistence != 0))
        return link.ProblemCount() > 0 ? Outcome::KeepOpenWithGraphicsText : Outcome::KeepOpenForConsole;
    return Outcome::ExitLauncher;
}

}  // namespace kv
