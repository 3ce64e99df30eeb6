/*
 * Builds and runs the dialog that offers the launcher update. The constructor holds the dialog
 * slot, starts a change-history fetch, and stacks the HTML message, an empty grid and the install
 * and quit buttons in one column. A one-shot timer polls the fetch: it re-arms itself while the
 * fetch is loading, fills the grid once the history has come, then drops the fetch. Every way out
 * goes through Answer or Destroy, which give the UpdateAnswer exactly once before the window is
 * destroyed. ShowUpdateDialog moves itself onto the UI thread and opens a dialog only when the
 * slot holds none.
 */
#include "launcher/ui/UpdateDialog.h"

#include "launcher/config/ConfigView.h"
#include "launcher/services/Browser.h"
#include "launcher/services/UiThread.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesView.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/update/ChangeLog.h"
#include "launcher/update/ChangeLogFetch.h"
#include "launcher/update/UpdateAnswer.h"
#include "launcher/update/UpdateMessage.h"
#include "libs/text/UrlSplit.h"

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/timer.h>

namespace kv {

namespace {

// The standard button sizer makes the yes and no buttons, which answer with their ids.
static_assert(UpdateDialog::kInstallId == wxID_YES && UpdateDialog::kQuitId == wxID_NO);

// Pixel width the HTML message is laid out at, and the grid's minimum width.
constexpr int kHtmlWidth = 550;
constexpr int kGridHeight = 250;

// Looks at the change-history fetch for its dialog.
class ChangeLogPollTimer : public wxTimer {
public:
    // One-shot: PollChangeLog starts it again only while the fetch is still loading, so polls
    // never overlap.
    explicit ChangeLogPollTimer(UpdateDialog& dialog) : dialog(dialog) {}
    void Notify() override { dialog.PollChangeLog(); }

private:
    // The dialog owns this timer through pollTimer, so the dialog outlives the reference.
    UpdateDialog& dialog;
};

}  // namespace

// Closing the window, either button and a click on an HTML link all end in Answer.
wxBEGIN_EVENT_TABLE(UpdateDialog, wxDialog) EVT_CLOSE(UpdateDialog::OnClose)
    EVT_BUTTON(UpdateDialog::kInstallId, UpdateDialog::OnButton)
        EVT_BUTTON(UpdateDialog::kQuitId, UpdateDialog::OnButton)
            EVT_HTML_LINK_CLICKED(UpdateDialog::kHtmlId, UpdateDialog::OnLinkClicked) wxEND_EVENT_TABLE()

                UpdateDialog::UpdateDialog(wxWindow* parent, const Services& services)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(services.texts.Text(BuiltinTextId::UpdateAvailable)),
               wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT, "dialog"),
      services(services),
      clearance(*this, services.placement) {
    // Held from the start and released only in the destructor. While it is held, ShowUpdateDialog
    // finds a current dialog and opens no second one.
    services.slot.Hold(*this);
    // One column: the message, the grid and the buttons, in the order they are added below.
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    SetSizer(outer);
    // Started before the layout, so the transfer runs meanwhile. The first poll comes only from
    // the event loop after kPollMs, so AddGrid has made the grid before any poll can fill it.
    StartChangeLog();
    AddMessageHtml(*outer);
    AddGrid(*outer);
    AddButtons(*outer);
    SetAffirmativeId(kInstallId);
    // Escape answers through the quit button, as a click on it would.
    SetEscapeId(kQuitId);
    // Sizes the dialog to the HTML's measured height and the grid's minimum size.
    Fit();
    // Placed after Fit, so the placement works with the final size.
    services.placement.Place(*this);
}

UpdateDialog::~UpdateDialog() {
    // Stopped before the fetch is freed, so no poll can run against a fetch being destroyed.
    pollTimer.reset();  // stops it
    changeLog.reset();  // an unfinished transfer is cancelled
    services.slot.Release(*this);
}

void UpdateDialog::StartChangeLog() {
    changeLog = std::make_unique<ChangeLogFetch>(services.changeLogUrl, services.trustedCertificates);
    pollTimer = std::make_unique<ChangeLogPollTimer>(*this);
    // The first look at the fetch comes after kPollMs (20 ms).
    pollTimer->StartOnce(kPollMs);
}

void UpdateDialog::AddMessageHtml(wxSizer& outer) {
    // kHtmlId routes this window's link clicks to OnLinkClicked through the event table.
    auto* html = new wxHtmlWindow(this, kHtmlId, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow");
    html->SetBorders(0);
    const PreferencesView& texts = services.texts;
    const UpdateMessageTexts message{texts.Text(BuiltinTextId::UpdateRequired),
                                     texts.Text(BuiltinTextId::DownloadPageLink),
                                     texts.Text(BuiltinTextId::ChangeHistory)};
    const auto offered = static_cast<uint32_t>(services.config.LauncherVersion());
    // The system's button-face colour in HTML syntax, handed to UpdateMessageHtml for the page.
    const std::string colour =
        wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE).GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
    html->SetPage(
        wxString::FromUTF8(UpdateMessageHtml(message, offered, services.config.Message("new_version_link"), colour)));
    // Laying the page out at the fixed width gives its real height, so the initial size shows the
    // whole message at 550 pixels.
    html->GetInternalRepresentation()->Layout(kHtmlWidth);
    html->SetInitialSize(wxSize(kHtmlWidth, html->GetInternalRepresentation()->GetHeight()));
    outer.Add(html, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
}

void UpdateDialog::AddGrid(wxSizer& outer) {
    // Made without rows. CreateGrid runs only when the change history arrives; if it never does,
    // the grid stays empty.
    grid = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_SIMPLE, "grid");
    grid->SetMinSize(wxSize(kHtmlWidth, kGridHeight));
    grid->EnableEditing(false);
    // A scroll line of one pixel, so wrapped rows of any height scroll smoothly.
    grid->SetScrollLineX(1);
    grid->SetScrollLineY(1);
    outer.Add(grid, 1, wxEXPAND | wxALL, 8);
}

void UpdateDialog::AddButtons(wxSizer& outer) {
    // No is the default button, so Enter alone does not install. The static_assert above ties the
    // yes and no ids to kInstallId and kQuitId.
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxYES | wxNO | wxNO_DEFAULT);
    if (wxWindow* yes = FindWindow(kInstallId))
        yes->SetLabel(wxString::FromUTF8(services.texts.Text(BuiltinTextId::Install)));
    if (wxWindow* no = FindWindow(kQuitId))
        no->SetLabel(wxString::FromUTF8(services.texts.Text(BuiltinTextId::Quit)));
    outer.Add(buttons, 1, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 8);
}

void UpdateDialog::PollChangeLog() {
    // The fetch is gone once it has settled, so any later poll does nothing.
    if (!changeLog)
        return;
    switch (changeLog->Poll()) {
    // Still loading: look again after kPollMs, and keep the fetch.
    case ChangeLogFetch::Stage::Loading: pollTimer->StartOnce(kPollMs); return;
    case ChangeLogFetch::Stage::Loaded: FillChangeLog(changeLog->Log()); break;
    case ChangeLogFetch::Stage::Unavailable: break;
    }
    changeLog.reset();  // what it brought is shown, or there is nothing to show
}

void UpdateDialog::FillChangeLog(const ChangeLog& log) {
    // rowCount counts every array element, but only described versions fill rows. For example, 5
    // elements of which 3 are valid give 5 rows, and the last 2 stay blank.
    grid->CreateGrid(static_cast<int>(log.rowCount), 2, wxGrid::wxGridSelectCells);
    wxClientDC labels(grid->GetGridRowLabelWindow());
    labels.SetFont(grid->GetLabelFont());
    // The label column is as wide as a padded sample version text in the label font.
    const int labelWidth = labels.GetTextExtent(" 88.8.8 ").x;
    grid->SetRowLabelSize(labelWidth);
    grid->SetColLabelValue(0, wxString::FromUTF8(services.texts.Text(BuiltinTextId::Date)));
    grid->SetColLabelValue(1, wxString::FromUTF8(services.texts.Text(BuiltinTextId::Comments)));
    grid->SetRowLabelAlignment(wxALIGN_CENTRE, wxALIGN_TOP);
    for (size_t r = 0; r < log.rows.size(); ++r) {
        const ChangeLogRow& row = log.rows[r];
        const int at = static_cast<int>(r);
        // Bounded, with places to break, so the wrapping below costs time in
        // proportion to the text, however it came over the network.
        grid->SetRowLabelValue(at, wxString::FromUTF8(CellText(row.version, kMaxLabelChars, kMaxLabelChars)));
        grid->SetCellValue(at, 0, wxString::FromUTF8(CellText(row.date, kMaxLabelChars, kMaxLabelChars)));
        grid->SetCellAlignment(at, 0, wxALIGN_CENTRE, wxALIGN_TOP);
        // Each change cell wraps inside the column; the grid takes the renderer.
        grid->SetCellRenderer(at, 1, new wxGridCellAutoWrapStringRenderer);
        // At most 16000 characters in all and 4000 per line.
        grid->SetCellValue(at, 1, wxString::FromUTF8(CellText(row.changes, kMaxChangesChars, kMaxChangeLineChars)));
    }
    grid->AutoSizeColumn(0, true);
    // The date column can't be dragged narrower than its fitted width.
    grid->SetColMinimalWidth(0, grid->GetColSize(0));
    // Example: a date column of 80 and labels of 60 leave 531 − 140 = 391; a 450-wide date column
    // would leave 21, so the width becomes 150.
    grid->SetColSize(1, CommentsColumnWidth(grid->GetColSize(0), labelWidth));
    // Rows are sized after both widths are final, so the wrapped change text sets the right
    // heights.
    grid->AutoSizeRows(true);
}

void UpdateDialog::Answer(UpdateChoice choice) {
    // Only the first answer reaches the self-update; a later call still sets the return code and
    // destroys.
    if (!answered) {
        answered = true;
        services.answer.Give(choice);
    }
    SetReturnCode(static_cast<int>(choice));
    Destroy();
}

// Also reached without Answer (for example at the launcher's end). The answered flag keeps an
// earlier choice from being overwritten by None.
bool UpdateDialog::Destroy() {
    if (!answered) {
        answered = true;
        services.answer.Give(UpdateChoice::None);
    }
    // Stopped here because the window is deleted later, and a poll must not fire in between.
    if (pollTimer)
        pollTimer->Stop();
    return wxDialog::Destroy();
}

void UpdateDialog::OnButton(wxCommandEvent& event) {
    // Only the two button ids are bound, so any id other than install means quit.
    Answer(event.GetId() == kInstallId ? UpdateChoice::Install : UpdateChoice::Quit);
}

void UpdateDialog::OnClose(wxCloseEvent&) {
    Answer(UpdateChoice::Quit);
}

void UpdateDialog::OnLinkClicked(wxHtmlLinkEvent& event) {
    // Not passed on, so the HTML view never navigates by itself. Following the
    // manual-install link quits, whatever it names.
    const std::string target = event.GetLinkInfo().GetHref().utf8_string();
    // Only targets with an http scheme are handed to the browser.
    if (!LacksHttpScheme(target))
        services.browser.Open(target);
    Answer(UpdateChoice::Quit);
}

void ShowUpdateDialog(const UpdateDialog::Services& services) {
    // The lambda copies services; the references inside it still name the same objects.
    if (!services.ui.IsCurrent()) {
        services.ui.Post([services] { ShowUpdateDialog(services); });
        return;
    }
    // One dialog at a time: a request while one is open is dropped, not queued.
    if (services.slot.Current())
        return;
    // The UI library owns the top-level window from here on; it ends through Destroy.
    auto* dialog = new UpdateDialog(services.placement.Parent(), services);
    dialog->Reveal();
}

}  // namespace kv
