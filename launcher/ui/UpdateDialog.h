#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <wx/dialog.h>

#include "launcher/services/SelfUpdate.h"
#include "launcher/ui/BoxClearance.h"
#include "launcher/ui/DialogControlIds.h"
#include "launcher/ui/DialogSlot.h"

class wxGrid;
class wxHtmlLinkEvent;
class wxTimer;

namespace kv {

class Browser;
class ConfigView;
class DialogPlacement;
class ChangeLogFetch;
struct ChangeLog;
class PreferencesView;
class UiThread;
class UpdateAnswer;

// Offers the newer launcher the configuration names: both versions, a link to
// the download page for a manual install and the change history, which a
// ChangeLogFetch started with the dialog brings. Its one answer goes back to
// the self-update (install, or anything else: the launcher ends); going
// without one counts as no. At most one is open.
class UpdateDialog : public wxDialog {
public:
    static constexpr int kInstallId = static_cast<int>(UpdateChoice::Install);
    static constexpr int kQuitId = static_cast<int>(UpdateChoice::Quit);
    static constexpr int kHtmlId = kMessageHtmlId;
    // How often the change-history fetch is looked at.
    static constexpr int kPollMs = 20;

    // What the dialog needs of the launcher around it; everything referred to
    // outlives the dialog and every request for it.
    struct Services {
        UiThread& ui;
        const ConfigView& config;  // the offered version, the download page
        const PreferencesView& texts;
        Browser& browser;
        DialogPlacement& placement;
        DialogSlot<UpdateDialog>& slot;   // held while it is open
        UpdateAnswer& answer;             // given once
        std::string changeLogUrl;         // where ChangeLogFetch asks
        std::string trustedCertificates;  // see UpdateSettings
    };

    UpdateDialog(wxWindow* parent, const Services& services);
    ~UpdateDialog() override;

    // Shows the dialog, never over an open message box.
    void Reveal() { clearance.Show(); }
    // Answers None when no answer was given, so every end of the dialog (the
    // launcher's end included) wakes the waiting launch.
    bool Destroy() override;

    // Shows the change history once it has come (the poll timer).
    void PollChangeLog();

private:
    void OnClose(wxCloseEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnLinkClicked(wxHtmlLinkEvent& event);

    void AddMessageHtml(wxSizer& outer);
    void AddGrid(wxSizer& outer);
    void AddButtons(wxSizer& outer);
    void StartChangeLog();
    void FillChangeLog(const ChangeLog& log);
    void Answer(UpdateChoice choice);

    const Services services;
    wxGrid* grid = nullptr;
    std::unique_ptr<ChangeLogFetch> changeLog;
    std::unique_ptr<wxTimer> pollTimer;
    bool answered = false;
    BoxClearance clearance;

    wxDECLARE_EVENT_TABLE();
};

// Opens the update dialog from any thread (on the UI thread, unless one is open).
void ShowUpdateDialog(const UpdateDialog::Services& services);

}  // namespace kv
