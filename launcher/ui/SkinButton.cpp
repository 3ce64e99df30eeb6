#include "launcher/ui/SkinButton.h"

SkinImage& SkinButton::ImageForState() {
    if (state == Down)
        return down;
    if (state == Focus)
        return focus;
    return up;
}

bool SkinButton::UpdateHover(const wxPoint& p, const wxSize& upSize, bool stopPending) {
    if (!shown)
        return false;
    if (HitRect(upSize).Contains(p)) {
        if ((worksInErrorState == 0 && stopPending) || state == Focus || state == Down)
            return false;
        state = Focus;
        return true;
    }
    if (state == Up || state == Down)
        return false;
    state = Up;
    return true;
}

bool SkinButton::TakesPress(const wxPoint& p, const wxSize& upSize, bool stopPending) const {
    return shown && HitRect(upSize).Contains(p) && (worksInErrorState == 1 || !stopPending);
}
