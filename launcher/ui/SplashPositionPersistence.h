#pragma once
#include <wx/frame.h>
#include <wx/persist/window.h>

// Keeps the loading window's screen position in the UI library's configuration under
// Persistent_Options/LauncherSplash/<window name>/x and .../y; saved when the window
// is destroyed.
class SplashPositionPersistence : public wxPersistentWindow<wxFrame> {
public:
    explicit SplashPositionPersistence(wxFrame* frame) : wxPersistentWindow<wxFrame>(frame) {}

    void Save() const override;
    // False when "x" or "y" is missing (the window is then centred). Moves the window
    // only when the point lies on a display; true whenever both values were read.
    bool Restore() override;
    wxString GetKind() const override { return "LauncherSplash"; }
};
