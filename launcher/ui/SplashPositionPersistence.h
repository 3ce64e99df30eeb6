#pragma once
#include <wx/persist.h>
#include <wx/window.h>

namespace kv {

// Keeps the loading window's screen position in the UI library's configuration under
// Persistent_Options/LauncherSplash/<window name>/x and .../y. The window saves it
// from its destructor (wxPersistenceManager::SaveAndUnregister), while it is whole.
class SplashPositionPersistence : public wxPersistentObject {
public:
    explicit SplashPositionPersistence(wxWindow* window) : wxPersistentObject(window) {}

    void Save() const override;
    // False when "x" or "y" is missing (the window is then centred). Moves the window
    // only when the point lies on a display; true whenever both values were read.
    bool Restore() override;
    wxString GetKind() const override { return "LauncherSplash"; }
    wxString GetName() const override { return Window()->GetName(); }

private:
    wxWindow* Window() const { return static_cast<wxWindow*>(GetObject()); }
};

}  // namespace kv
