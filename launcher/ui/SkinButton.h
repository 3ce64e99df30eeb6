#pragma once
#include <cstdint>
#include <functional>

#include "launcher/ui/SkinImage.h"

namespace kv {

// One of the loading window's two image buttons (Close and Settings).
struct SkinButton {
    enum class State : int32_t { Up = 0, Focus = 1, Down = 2 };

    explicit SkinButton(int32_t worksInErrorState) : worksInErrorState(worksInErrorState) {}

    int32_t x = 0;
    int32_t y = 0;
    State state = State::Up;
    std::function<void()> onClick;
    // The window draws and operates the button only while it is set.
    bool shown = true;
    SkinImage up;
    SkinImage focus;
    SkinImage down;
    // 0: the button ignores the pointer while a stop of the launch is pending.
    int32_t worksInErrorState;

    // The image drawn for the current state.
    SkinImage& ImageForState();
    // The button's position with the given size of its up image (half-open).
    wxRect HitRect(const wxSize& upSize) const { return wxRect(x, y, upSize.GetWidth(), upSize.GetHeight()); }
    // Follows the pointer at p: up becomes focus over the button, focus becomes up away
    // from it; a pressed button stays down. Returns whether the state changed.
    bool UpdateHover(const wxPoint& p, const wxSize& upSize, bool stopPending);
    // Whether a press at p belongs to this button.
    bool TakesPress(const wxPoint& p, const wxSize& upSize, bool stopPending) const;
};

}  // namespace kv
