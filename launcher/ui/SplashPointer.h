#pragma once
#include <functional>
#include <optional>

#include <wx/gdicmn.h>

#include "launcher/ui/SkinButton.h"

namespace kv {

// What the loading window does with the pointer and the keys, without the window:
// hover and press of the two skin buttons, dragging the window and putting it back
// with Escape. The window feeds it events and carries out the outcome.
class SplashPointer {
public:
    struct Outcome {
        bool render = false;          // a button changed its look
        bool captureMouse = false;    // a drag began
        bool releaseCapture = false;  // a drag ended
        std::optional<wxPoint> moveWindowTo;
        // A release inside a pressed button: its action, run after everything else,
        // since it may end the launcher.
        std::function<void()> click;
    };
    // The size of a button's up image, which is its hit size in every state.
    using HitSize = std::function<wxSize(SkinButton&)>;

    SplashPointer(SkinButton& close, SkinButton& settings, HitSize hitSize);

    // p in window coordinates, screenP the same point on the screen; a press that a
    // link took never gets here.
    Outcome LeftDown(const wxPoint& p, const wxPoint& screenP, const wxPoint& windowPos, bool stopPending);
    Outcome Motion(const wxPoint& p, const wxPoint& screenP, bool stopPending);
    Outcome LeftUp(const wxPoint& p, const wxPoint& screenP, bool stopPending);
    Outcome Key(int keyCode);

    // Ends a drag without moving the window (the mouse capture was taken away).
    void EndDrag() { dragging = false; }
    bool Dragging() const { return dragging; }

private:
    SkinButton& close;
    SkinButton& settings;
    HitSize hitSize;
    bool dragging = false;
    wxPoint dragWindowPos;
    wxPoint dragPointer;
};

}  // namespace kv
