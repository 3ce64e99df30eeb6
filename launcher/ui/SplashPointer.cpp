/*
 * Turns pointer and key events into an Outcome that the window applies. A press goes to the first
 * button that takes it. Otherwise it starts a drag that remembers the window's position and the
 * pointer's screen point. Motion updates hover and moves the window by the pointer's screen
 * offset. A release fires a click or ends the drag, and Escape during a drag puts the window back.
 */
#include "launcher/ui/SplashPointer.h"

#include <utility>

#include <wx/defs.h>

namespace kv {

SplashPointer::SplashPointer(SkinButton& close, SkinButton& settings, HitSize hitSize)
    : close(close), settings(settings), hitSize(std::move(hitSize)) {}

SplashPointer::Outcome SplashPointer::LeftDown(const wxPoint& p, const wxPoint& screenP, const wxPoint& windowPos,
                                               bool stopPending) {
    Outcome outcome;
    // Close is asked before settings; the first to take the press wins.
    for (SkinButton* button : {&close, &settings}) {
        if (button->TakesPress(p, hitSize(*button), stopPending)) {
            button->state = SkinButton::State::Down;
            outcome.render = true;
            return outcome;
        }
    }
    outcome.captureMouse = true;
    dragging = true;
    dragWindowPos = windowPos;
    dragPointer = screenP;
    return outcome;
}

SplashPointer::Outcome SplashPointer::Motion(const wxPoint& p, const wxPoint& screenP, bool stopPending) {
    Outcome outcome;
    if (stopPending)
        return outcome;
    const bool closeChanged = close.UpdateHover(p, hitSize(close), stopPending);
    const bool settingsChanged = settings.UpdateHover(p, hitSize(settings), stopPending);
    outcome.render = closeChanged || settingsChanged;
    if (dragging)
        outcome.moveWindowTo = dragWindowPos + (screenP - dragPointer);
    return outcome;
}

SplashPointer::Outcome SplashPointer::LeftUp(const wxPoint& p, const wxPoint& screenP, bool stopPending) {
    Outcome outcome;
    for (SkinButton* button : {&close, &settings}) {
        if (!button->shown)
            continue;
        if (button->state == SkinButton::State::Down && button->HitRect(hitSize(*button)).Contains(p))
            outcome.click = button->onClick;
        if (button->state != SkinButton::State::Up) {
            button->state = SkinButton::State::Up;
            outcome.render = true;
            return outcome;
        }
    }
    // Otherwise the release counts as a last motion, so hover and the final drag position apply
    // before the drag ends.
    outcome = Motion(p, screenP, stopPending);
    dragging = false;
    outcome.releaseCapture = true;
    return outcome;
}

SplashPointer::Outcome SplashPointer::Key(int keyCode) {
    Outcome outcome;
    if (keyCode != WXK_ESCAPE || !dragging)
        return outcome;
    dragging = false;
    outcome.moveWindowTo = dragWindowPos;
    outcome.releaseCapture = true;
    return outcome;
}

}  // namespace kv
