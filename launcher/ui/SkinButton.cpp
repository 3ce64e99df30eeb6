/*
 * Chooses a button's image by its state and moves the state between up and focus as the pointer
 * moves; neither method here sets or clears down.
 */
#include "launcher/ui/SkinButton.h"

namespace kv {

SkinImage& SkinButton::ImageForState() {
    if (state == State::Down)
        return down;
    if (state == State::Focus)
        return focus;
    return up;
}

bool SkinButton::UpdateHover(const wxPoint& p, const wxSize& upSize, bool stopPending) {
    if (!shown)
        return false;
    if (HitRect(upSize).Contains(p)) {
        // A button that does not work while a stop is pending is not lit then, though one already
        // focused stays so until the pointer leaves.
        if ((worksInErrorState == 0 && stopPending) || state == State::Focus || state == State::Down)
            return false;
        state = State::Focus;
        return true;
    }
    if (state == State::Up || state == State::Down)
        return false;
    state = State::Up;
    return true;
}

bool SkinButton::TakesPress(const wxPoint& p, const wxSize& upSize, bool stopPending) const {
    return shown && HitRect(upSize).Contains(p) && (worksInErrorState == 1 || !stopPending);
}

}  // namespace kv
