#pragma once
#include <cstdint>
#include <string>

#include <wx/dialog.h>

#include "launcher/services/GraphicsMode.h"
#include "launcher/ui/BoxClearance.h"
#include "launcher/ui/DialogControlIds.h"
#include "launcher/ui/DialogSlot.h"

class wxHtmlLinkEvent;

namespace kv {

class Browser;
class ClientLinkView;
class ConfigView;
class DialogPlacement;
class GraphicsModeSource;
class LauncherExit;
class PreferencesWriter;
class UiThread;

// The graphics-mode prompt: shown after the client failed to start, ended early
// or reported problems. It explains the situation, names an old display driver
// with a link to the vendor's drivers, and offers to switch the graphics mode.
// Every answer but the check box and a link ends the launcher. At most one is open.
class GraphicsPromptDialog : public wxDialog {
public:
    // Window ids of the prompt's controls.
    static constexpr int kSwitchId = kYesButtonId;
    static constexpr int kNoId = kNoButtonId;
    static constexpr int kUseDefaultId = 5111;  // use the client's default settings
    static constexpr int kNeverAskId = kNeverAskBoxId;
    static constexpr int kHtmlId = kMessageHtmlId;

    // What the prompt needs of the launcher around it; everything referred to
    // outlives the prompt and every request for it.
    struct Services {
        UiThread& ui;
        const ConfigView& config;        // the prompt's texts, the drivers address
        PreferencesWriter& preferences;  // the player's answers; the built-in texts
        GraphicsModeSource& graphics;    // the recommendation
        const ClientLinkView& link;      // how far the client got
        LauncherExit& exit;              // every answer but the check box and a link
        Browser& browser;                // the links
        DialogPlacement& placement;
        DialogSlot<GraphicsPromptDialog>& slot;  // held while it is open
    };

    GraphicsPromptDialog(wxWindow* parent, wxWindowID id, const Services& services);
    ~GraphicsPromptDialog() override;

    // Shows the dialog, never over an open message box.
    void Reveal() { clearance.Show(); }

    GraphicsMode RecommendedMode() const { return recommendedMode; }

private:
    void OnClose(wxCloseEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnNeverAsk(wxCommandEvent& event);
    void OnLinkClicked(wxHtmlLinkEvent& event);

    void AddMessageHtml(wxSizer& outer, int32_t loadingPercent);
    void AddButtons(wxSizer& outer, bool clientAskedForDefaults);
    wxString Message(const std::string& key) const;

    const Services services;
    GraphicsMode recommendedMode = GraphicsMode::Normal;  // set as the prompt is built
    BoxClearance clearance;

    wxDECLARE_EVENT_TABLE();
};

// The prompt as the launcher asks for it, from any thread: skipped when the player
// asked never to be asked, the launcher ended instead when the client had got far or
// quit without problems, else the prompt is opened on the UI thread (once).
void ShowGraphicsPrompt(const GraphicsPromptDialog::Services& services, bool afterClient);

}  // namespace kv
