#pragma once
#include "launcher/services/LaunchView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// The player's answer in the update dialog. The values are the ids of the
// dialog's standard yes and no buttons, which answer with their id.
enum class UpdateChoice : int32_t {
    None = -1,       // the dialog went without an answer
    Install = 5103,  // the yes button
    Quit = 5104,     // the no button, also Escape, the close box and the link
};

// The launch states the self-update steps, from the offer to the wait for its
// setup program.
inline constexpr bool IsSelfUpdateState(LaunchState state) {
    return state >= LaunchState::OfferUpdate && state <= LaunchState::WaitForSetup;
}

// The self-update as the launch reaches it: whether the configuration offers
// a newer launcher, and the steps that ask the player, then fetch, save and
// run the new launcher's setup program (the launch states from OfferUpdate to
// WaitForSetup). Launch thread only, but Stop.
class SelfUpdate {
public:
    virtual ~SelfUpdate() = default;
    // After the configuration document is read (never under Steam): it names a
    // newer launcher, and may offer it. documentHops: every place its transfer
    // asked, the requested URL first and where it ended last.
    virtual bool Offered(const std::vector<std::string>& documentHops) const = 0;
    // No update is offered: what an earlier one left on disk goes.
    virtual void ClearEarlierUpdate() = 0;
    // One step in one of the update's states (IsSelfUpdateState); gives the next launch state:
    // the same while a step waits, CheckFolders when the launch goes on with
    // this launcher, Finished when the player declined (the launcher ends).
    // Every wait inside is bounded or woken by Stop.
    virtual LaunchState Step(LaunchState state) = 0;
    // The launch has ended: a transfer still running is cancelled.
    virtual void CancelDownload() = 0;
    // Any thread, for good: wakes a wait for the player's answer (the launcher ends).
    virtual void Stop() = 0;
};

}  // namespace kv
