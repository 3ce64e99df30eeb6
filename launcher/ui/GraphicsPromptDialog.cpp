#include "launcher/ui/GraphicsPromptDialog.h"

#include "launcher/graphics/GraphicsDecision.h"
#include "launcher/graphics/GraphicsPromptHost.h"
#include "launcher/graphics/GraphicsPromptText.h"
#include "libs/system/SystemInfo.h"
#include "libs/text/UrlSplit.h"

#include <atomic>
#include <ctime>

#include <wx/app.h>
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
#include <wx/thread.h>

namespace {

std::atomic<GraphicsPromptDialog*> openPrompt{nullptr};

constexpr int kHtmlWidth = 500;
constexpr int kBuiltinGraphicsCard = 28;
constexpr int kBuiltinError = 29;

wxString Ui(const std::string& utf8) {
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

// The stock error icon, stored once in the memory file system for the HTML view.
void RegisterErrorIcon() {
    static bool done = false;
    if (done)
        return;
    done = true;
    wxInitAllImageHandlers();
    wxFileSystem::AddHandler(new wxMemoryFSHandler);
    wxBitmap icon = wxArtProvider::GetBitmap(wxART_ERROR, wxART_CMN_DIALOG);
    wxMemoryFSHandler::AddFile("error.ico", icon, wxBITMAP_TYPE_ICO);
}

wxString ButtonFaceColour() {
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).GetAsString(wxC2S_HTML_SYNTAX);
}

bool ClientAskedForDefaults(const GraphicsPromptHost& host) {
    std::optional<uint16_t> header = host.ClientHandshakeHeader();
    return header && *header > 1;
}

} // namespace

wxBEGIN_EVENT_TABLE(GraphicsPromptDialog, wxDialog)
    EVT_CLOSE(GraphicsPromptDialog::OnClose)
    EVT_BUTTON(GraphicsPromptDialog::kSwitchId, GraphicsPromptDialog::OnButton)
    EVT_BUTTON(GraphicsPromptDialog::kNoId, GraphicsPromptDialog::OnButton)
    EVT_BUTTON(GraphicsPromptDialog::kUseDefaultId, GraphicsPromptDialog::OnButton)
    EVT_CHECKBOX(GraphicsPromptDialog::kNeverAskId, GraphicsPromptDialog::OnNeverAsk)
    EVT_HTML_LINK_CLICKED(GraphicsPromptDialog::kHtmlId, GraphicsPromptDialog::OnLinkClicked)
wxEND_EVENT_TABLE()

GraphicsPromptDialog::GraphicsPromptDialog(wxWindow* parent, wxWindowID id, GraphicsPromptHost& host)
    : wxDialog(parent, id, Ui(host.BuiltinText(kBuiltinError)), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT, "dialog"),
      host(host) {
    openPrompt = this;
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    outer->AddGrowableRow(0);
    outer->AddGrowableCol(0);
    SetSizer(outer);
    RegisterErrorIcon();
    AddMessageHtml(*outer);
    AddButtons(*outer, ClientAskedForDefaults(host));
    SetAffirmativeId(kSwitchId);
    SetEscapeId(kNoId);
    Fit();
    host.PlaceDialog(*this);
}

GraphicsPromptDialog::~GraphicsPromptDialog() {
    GraphicsPromptDialog* self = this;
    openPrompt.compare_exchange_strong(self, nullptr);
}

GraphicsPromptDialog* GraphicsPromptDialog::OpenPrompt() {
    return openPrompt.load();
}

void GraphicsPromptDialog::AddMessageHtml(wxSizer& outer) {
    auto* html = new wxHtmlWindow(this, kHtmlId, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow");
    html->SetBorders(0);
    recommendedMode = host.CheckGpu();
    GraphicsPromptContent content;
    content.buttonFaceColour = ButtonFaceColour().utf8_string();
    content.loadingPercent = host.ClientLoadingPercent();
    content.recommendedMode = recommendedMode;
    content.compatibility = host.GetPreference("compatibility");
    content.now = static_cast<int64_t>(std::time(nullptr));
    if (const SystemInfo* machine = SystemInfo::Instance()) {
        content.driverDate = machine->driverDate;
        content.driverDescription = machine->driverDescription;
        content.driverVersion = machine->driverVersion;
        content.driversUrl = FormatGpuDriversUrl(host.GpuDriversUrlFormat(), machine->gpuVendor);
    }
    content.graphicsCardText = host.BuiltinText(kBuiltinGraphicsCard);
    const GraphicsPromptHost& texts = host;
    html->SetPage(Ui(BuildGraphicsPromptHtml(content, [&texts](const std::string& key) { return texts.Message(key); })));
    html->GetInternalRepresentation()->Layout(kHtmlWidth);
    html->SetInitialSize(wxSize(kHtmlWidth, html->GetInternalRepresentation()->GetHeight()));
    outer.Add(html, 1, wxEXPAND | wxALL, 8);
}

void GraphicsPromptDialog::AddButtons(wxSizer& outer, bool clientAskedForDefaults) {
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxYES | wxNO | wxNO_DEFAULT);
    if (wxWindow* yes = FindWindow(kSwitchId))
        yes->SetLabel(Ui(host.Message("zel_button_switch")));
    outer.Add(buttons, 1, wxALIGN_RIGHT | wxALL, 3);
    if (clientAskedForDefaults) {
        auto* text = new wxStaticText(this, wxID_ANY, Ui(host.Message("zel_graphics_prompt5")), wxDefaultPosition,
                                      wxDefaultSize, 0, "staticText");
        text->Wrap(kHtmlWidth);
        outer.Add(text, 1, wxALL, 8);
    }
    auto* row = new wxGridSizer(2, 0, 0);
    outer.Add(row, 1, wxEXPAND | wxALL, 8);
    auto* check = new wxCheckBox(this, kNeverAskId, Ui(host.Message("zel_never_ask")), wxDefaultPosition,
                                 wxDefaultSize, 0, wxDefaultValidator, "check");
    row->Add(check, 1, wxALIGN_BOTTOM | wxALL, 8);
    if (clientAskedForDefaults) {
        auto* useDefault = new wxButton(this, kUseDefaultId, Ui(host.Message("zel_use_default")), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "button");
        row->Add(useDefault, 1, wxALIGN_RIGHT | wxALL, 8);
    }
}

void GraphicsPromptDialog::OnButton(wxCommandEvent& event) {
    if (event.GetId() == kSwitchId) {
        std::optional<std::string> stored = SwitchedCompatibility(host.GetPreference("compatibility"), recommendedMode);
        if (stored)
            host.SetPreference("compatibility", *stored);
    }
    if (event.GetId() == kUseDefaultId)
        host.SetPreference("use_default_settings", "1");
    GraphicsPromptHost& app = host;
    Destroy();
    app.ExitLauncher();
}

void GraphicsPromptDialog::OnClose(wxCloseEvent&) {
    host.ExitLauncher();
}

void GraphicsPromptDialog::OnNeverAsk(wxCommandEvent& event) {
    host.SetPreference("dont_ask_graphics", event.IsChecked() ? "1" : "0");
}

void GraphicsPromptDialog::OnLinkClicked(wxHtmlLinkEvent& event) {
    // Not passed on, so the HTML view never navigates by itself.
    std::string target = event.GetLinkInfo().GetHref().utf8_string();
    if (!LacksHttpScheme(target))
        host.OpenBrowser(target);
}

void ShowGraphicsPrompt(GraphicsPromptHost& host, bool afterClient) {
    GraphicsPromptFacts facts;
    facts.dontAskGraphics = host.GetPreference("dont_ask_graphics");
    facts.afterClient = afterClient;
    facts.killTimerStopped = host.ClientKillTimerStopped();
    facts.confirmSeen = host.ClientConfirmSeen();
    facts.problemCount = host.ClientProblemCount();
    facts.problemCount2 = host.ClientProblemCount2();
    switch (DecideGraphicsPrompt(facts)) {
    case GraphicsPromptStep::Skip:
        return;
    case GraphicsPromptStep::ExitLauncher:
        host.ExitLauncher();
        return;
    case GraphicsPromptStep::Prompt:
        break;
    }
    if (!wxIsMainThread()) {
        GraphicsPromptHost* target = &host;
        wxTheApp->CallAfter([target, afterClient] { ShowGraphicsPrompt(*target, afterClient); });
        return;
    }
    if (GraphicsPromptDialog::OpenPrompt())
        return;
    auto* dialog = new GraphicsPromptDialog(host.DialogParent(), wxID_ANY, host);
    dialog->Show();
}
