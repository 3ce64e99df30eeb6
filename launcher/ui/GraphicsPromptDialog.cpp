/*
 * Builds and runs the graphics-mode prompt. ShowGraphicsPrompt gathers the client's state and the
 * player's preference, lets DecideGraphicsPrompt choose whether to skip, end the launcher or
 * prompt, and hops to the UI thread before opening the one allowed dialog. The constructor takes
 * the dialog slot, lays out an HTML message, the buttons and the never-ask check box, then sizes
 * and places itself. Each button writes its preference and ends the launcher through LauncherExit.
 * The check box writes its preference at once and leaves the dialog open.
 */
#include "launcher/ui/GraphicsPromptDialog.h"

#include "launcher/graphics/GraphicsDecision.h"
#include "launcher/graphics/GraphicsPromptText.h"
#include "launcher/config/ConfigView.h"
#include "launcher/services/Browser.h"
#include "launcher/services/ClientLinkView.h"
#include "launcher/services/GraphicsModeSource.h"
#include "launcher/services/LauncherExit.h"
#include "launcher/services/UiThread.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesWriter.h"
#include "launcher/ui/DialogPlacement.h"
#include "libs/system/SystemInfo.h"
#include "libs/text/UrlSplit.h"

#include <ctime>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_mem.h>
#include <wx/html/htmlwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace kv {

namespace {

constexpr int kHtmlWidth = 500;

// The stock error icon, stored once in the memory file system for the HTML view.
void RegisterErrorIcon() {
    // Makes later prompts skip the work. Without the flag, each prompt would add one more memory
    // file system handler.
    static bool done = false;
    if (done)
        return;
    done = true;
    // PNG saving below needs the image handlers registered.
    wxInitAllImageHandlers();
    // Lets the HTML view load files that AddFile puts in memory.
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxBitmap icon = wxArtProvider::GetBitmap(wxART_ERROR, wxART_CMN_DIALOG);
    // Kept as PNG under the page's name: the ICO round trip loses the icon's
    // alpha and leaves a white mark on the disc. The page's image loader
    // tells the format by its content.
    wxMemoryFSHandler::AddFile("error.ico", icon, wxBITMAP_TYPE_PNG);
}

wxString ButtonFaceColour() {
    // An HTML colour string (#RRGGBB form) handed to the page builder.
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).GetAsString(wxC2S_HTML_SYNTAX);
}

bool ClientAskedForDefaults(const ClientLinkFacts& facts) {
    // An absent header or a value of 1 gives false, and 2 gives true. Only then are the
    // use-default text and button added.
    return facts.handshakeHeader && *facts.handshakeHeader > 1;
}

}  // namespace

// Escape reaches OnButton as kNoId through SetEscapeId. Clicks on links are handled here and never
// reach the HTML view.
wxBEGIN_EVENT_TABLE(GraphicsPromptDialog, wxDialog) EVT_CLOSE(GraphicsPromptDialog::OnClose)
    EVT_BUTTON(GraphicsPromptDialog::kSwitchId, GraphicsPromptDialog::OnButton)
        EVT_BUTTON(GraphicsPromptDialog::kNoId, GraphicsPromptDialog::OnButton)
            EVT_BUTTON(GraphicsPromptDialog::kUseDefaultId, GraphicsPromptDialog::OnButton)
                EVT_CHECKBOX(GraphicsPromptDialog::kNeverAskId, GraphicsPromptDialog::OnNeverAsk)
                    EVT_HTML_LINK_CLICKED(GraphicsPromptDialog::kHtmlId, GraphicsPromptDialog::OnLinkClicked)
                        wxEND_EVENT_TABLE()

                            GraphicsPromptDialog::GraphicsPromptDialog(wxWindow* parent, wxWindowID id,
                                                                       const Services& services)
    : wxDialog(parent, id, wxString::FromUTF8(services.preferences.Text(BuiltinTextId::Error)), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT,
               "dialog"),
      services(services),
      clearance(*this, services.placement) {
    // Taken before anything else, so the slot is held for the dialog's whole life; the destructor
    // releases it.
    services.slot.Hold(*this);
    const ClientLinkFacts client = services.link.Facts();
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    outer->AddGrowableRow(0);
    outer->AddGrowableCol(0);
    SetSizer(outer);
    RegisterErrorIcon();
    AddMessageHtml(*outer, client.loadingPercent);
    AddButtons(*outer, ClientAskedForDefaults(client));
    // Enter acts on the switch button.
    SetAffirmativeId(kSwitchId);
    SetEscapeId(kNoId);
    // Fit must come before Place, because Place centres by the dialog's final size.
    Fit();
    services.placement.Place(*this);
}

GraphicsPromptDialog::~GraphicsPromptDialog() {
    services.slot.Release(*this);
}

wxString GraphicsPromptDialog::Message(const std::string& key) const {
    return services.config.MessageString(key);
}

void GraphicsPromptDialog::AddMessageHtml(wxSizer& outer, int32_t loadingPercent) {
    auto* html = new wxHtmlWindow(this, kHtmlId, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow");
    html->SetBorders(0);
    // Stored in a member, so OnButton later switches to the mode the page recommended.
    recommendedMode = services.graphics.CheckGpu();
    GraphicsPromptContent content;
    content.buttonFaceColour = ButtonFaceColour().utf8_string();
    content.loadingPercent = loadingPercent;
    content.recommendedMode = recommendedMode;
    content.compatibility = services.preferences.Compatibility();
    content.now = static_cast<int64_t>(std::time(nullptr));
    // Without system information the driver fields keep their defaults and no drivers address is
    // looked up.
    if (const SystemInfo* machine = SystemInfo::Instance()) {
        content.driverDate = machine->driverDate;
        content.driverDescription = machine->driverDescription;
        content.driverVersion = machine->driverVersion;
        content.driversUrl = GpuDriversUrl(services.config, machine->gpuVendor);
    }
    content.graphicsCardText = services.preferences.Text(BuiltinTextId::GraphicsCard);
    const ConfigView& config = services.config;
    html->SetPage(wxString::FromUTF8(
        BuildGraphicsPromptHtml(content, [&config](const std::string& key) { return config.Message(key); })));
    // Laying the page out at 500 pixels gives its real height. The view then starts as tall as its
    // content, and Fit sizes the dialog around it.
    html->GetInternalRepresentation()->Layout(kHtmlWidth);
    html->SetInitialSize(wxSize(kHtmlWidth, html->GetInternalRepresentation()->GetHeight()));
    outer.Add(html, 1, wxEXPAND | wxALL, 8);
}

void GraphicsPromptDialog::AddButtons(wxSizer& outer, bool clientAskedForDefaults) {
    // wxNO_DEFAULT makes No the default button. Yes keeps the id wxID_YES, which equals kSwitchId
    // and gets the label below.
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxYES | wxNO | wxNO_DEFAULT);
    if (wxWindow* yes = FindWindow(kSwitchId))
        yes->SetLabel(Message("zel_button_switch"));
    outer.Add(buttons, 1, wxALIGN_RIGHT | wxALL, 3);
    if (clientAskedForDefaults) {
        auto* text = new wxStaticText(this, wxID_ANY, Message("zel_graphics_prompt5"), wxDefaultPosition, wxDefaultSize,
                                      0, "staticText");
        text->Wrap(kHtmlWidth);
        outer.Add(text, 1, wxALL, 8);
    }
    // Two columns: the check box on the left, and the use-default button on the right when it is
    // added.
    auto* row = new wxGridSizer(2, 0, 0);
    outer.Add(row, 1, wxEXPAND | wxALL, 8);
    auto* check = new wxCheckBox(this, kNeverAskId, Message("zel_never_ask"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "check");
    row->Add(check, 1, wxALIGN_BOTTOM | wxALL, 8);
    if (clientAskedForDefaults) {
        auto* useDefault = new wxButton(this, kUseDefaultId, Message("zel_use_default"), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "button");
        row->Add(useDefault, 1, wxALIGN_RIGHT | wxALL, 8);
    }
}

void GraphicsPromptDialog::OnButton(wxCommandEvent& event) {
    if (event.GetId() == kSwitchId) {
        // Writes a compatibility value only when SwitchedCompatibility returns one for the current
        // value and the recommendation.
        std::optional<std::string> stored = SwitchedCompatibility(services.preferences.Compatibility(),
                                                                  recommendedMode);
        if (stored)
            services.preferences.SetCompatibility(*stored);
    }
    if (event.GetId() == kUseDefaultId)
        services.preferences.SetUseDefaultSettings(true);
    // The reference is read before Destroy, so nothing of the dialog is used after it.
    // LauncherExit outlives the prompt.
    LauncherExit& exit = services.exit;
    Destroy();
    exit.Exit();
}

// Closing the window ends the launcher like No but writes no preference.
void GraphicsPromptDialog::OnClose(wxCloseEvent&) {
    services.exit.Exit();
}

void GraphicsPromptDialog::OnNeverAsk(wxCommandEvent& event) {
    // Each toggle is stored at once, both on and off, even if the launcher then ends.
    services.preferences.SetDontAskGraphics(event.IsChecked());
}

void GraphicsPromptDialog::OnLinkClicked(wxHtmlLinkEvent& event) {
    // Not passed on, so the HTML view never navigates by itself.
    std::string target = event.GetLinkInfo().GetHref().utf8_string();
    // Only targets with an http scheme reach the browser; the rest are dropped.
    if (!LacksHttpScheme(target))
        services.browser.Open(target);
}

void ShowGraphicsPrompt(const GraphicsPromptDialog::Services& services, bool afterClient) {
    // The decision is taken on the calling thread. A posted request repeats it on the UI thread
    // from the start.
    const ClientLinkFacts client = services.link.Facts();
    GraphicsPromptFacts facts;
    facts.dontAskGraphics = services.preferences.DontAskGraphicsText();
    facts.afterClient = afterClient;
    facts.killTimerStopped = client.killTimerStopped;
    facts.confirmSeen = client.confirmSeen;
    // Counts the client reports, narrowed to 32 bits for the decision.
    facts.problemCount = static_cast<uint32_t>(client.problemsOther);
    facts.problemCount2 = static_cast<uint32_t>(client.problemsFlagOne);
    switch (DecideGraphicsPrompt(facts)) {
    case GraphicsPromptStep::Skip: return;
    case GraphicsPromptStep::ExitLauncher: services.exit.Exit(); return;
    case GraphicsPromptStep::Prompt: break;
    }
    if (!services.ui.IsCurrent()) {
        // The services outlive every posted call; only the request itself is carried.
        services.ui.Post([services, afterClient] { ShowGraphicsPrompt(services, afterClient); });
        return;
    }
    // A prompt already open absorbs every further request.
    if (services.slot.Current())
        return;
    // The toolkit owns the new top-level dialog, and OnButton destroys it.
    auto* dialog = new GraphicsPromptDialog(services.placement.Parent(), wxID_ANY, services);
    dialog->Reveal();
}

}  // namespace kv
