/*
 * Builds and runs the modeless options dialog, and decides whether it may open at all.
 * ShowOptionsDialog checks the launch state, other instances, running file moves, an already open
 * dialog and the graphics answer before it constructs one. The constructor holds the slot and lays
 * out choices, folder pickers, an error line, check boxes and buttons in a grid. Picking a folder
 * probes it and checks free space, keeping each picker's last error so that OK is enabled only
 * while both are clear. OK writes the language, graphics and check boxes, then checks and stores
 * the changed folders as a pair, asks a ready client to move data, and shows a restart notice when
 * needed; the destructor releases the slot and sends the quit answer.
 */
#include "launcher/ui/OptionsDialog.h"

#include "launcher/config/ConfigView.h"
#include "launcher/services/ClientLinkView.h"
#include "launcher/services/ClientQuitAnswers.h"
#include "launcher/services/ClientRequests.h"
#include "launcher/services/FileMoveEvents.h"
#include "launcher/services/GraphicsModeSource.h"
#include "launcher/services/LaunchView.h"
#include "launcher/services/PlayerDialogs.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/DefaultFolders.h"
#include "launcher/settings/LanguageTable.h"
#include "launcher/settings/PreferencesWriter.h"
#include "launcher/ui/DialogPlacement.h"
#include "launcher/ui/ModalDialogs.h"
#include "libs/platform/SystemErrorMap.h"
#include "libs/text/ConfigTextFormat.h"
#include "libs/text/SystemErrorText.h"

#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace kv {

namespace {

// Caption, system menu and close box, kept above other windows and floating
// over its parent.
constexpr long kDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT;
constexpr long kPickerStyle = wxDIRP_USE_TEXTCTRL | wxDIRP_SMALL;  // the folder need not exist
constexpr int kPickerWidth = 341;
constexpr int kBorder = 5;
const wxColour kErrorColour(146, 0, 0);

// Selections of the graphics box, and what "compatibility" stores for each.
constexpr int kGraphicsAuto = 0;
constexpr int kGraphicsNormalForced = 1;
constexpr int kGraphicsCompatibilityForced = 2;

// Maps the stored "compatibility" text to a box selection: "true" gives 2 and "false" gives 1.
// Anything else gives automatic, including no value, since an empty optional compares unequal to
// any string.
int StoredGraphicsSelection(const std::optional<std::string>& compatibility) {
    if (compatibility == "true")
        return kGraphicsCompatibilityForced;
    if (compatibility == "false")
        return kGraphicsNormalForced;
    return kGraphicsAuto;
}

// The inverse of StoredGraphicsSelection for the three selections; any other selection, such as
// wxNOT_FOUND, stores "default".
const char* CompatibilityValue(int selection) {
    if (selection == kGraphicsNormalForced)
        return "false";
    if (selection == kGraphicsCompatibilityForced)
        return "true";
    return "default";
}

// A check box shows whether a flag, as the 32-bit number the store writes, is set.
bool IsSet(uint64_t flag) {
    // Only the low 32 bits count: a flag of 0x100000000 reads as not set, while 0x1 reads as set.
    return static_cast<uint32_t>(flag) != 0;
}

// An index past the box's entries clears the selection instead of failing: with three language
// names, index 5 leaves nothing selected.
void SelectIfPresent(wxComboBox& box, uint32_t index) {
    box.SetSelection(index < box.GetCount() ? static_cast<int>(index) : wxNOT_FOUND);
}

wxStaticText* Label(wxWindow* parent, const wxString& text) {
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
}

wxCheckBox* CheckBox(wxWindow* parent, int id, const wxString& text, bool ticked) {
    auto* box = new wxCheckBox(parent, id, text, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    box->SetValue(ticked);
    return box;
}

}  // namespace

OptionsDialog::OptionsDialog(wxWindow* parent, wxWindowID id, const wxString& title, const Services& services)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, kDialogStyle, "dialog"),
      services(services),
      clearance(*this, services.placement) {
    services.slot.Hold(*this);
    // Makes sure the modal hook exists and is registered before any folder chooser can open, so
    // that Dismiss can find a chooser through ChildOf.
    ModalDialogs::Instance();
    auto* box = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxGridBagSizer(0, 0);
    box->Add(grid, 0);
    // The client reports its folder sizes meanwhile, for the free-space check.
    if (ClientReady())
        services.client.RequestFolderSizes();
    // The folders as they stand when the dialog opens; the room checks treat them as the current
    // location, and they stay fixed while the pickers change.
    cacheFolder = services.preferences.CacheFolderOr(DefaultCacheFolder());
    userFolder = services.preferences.UserFolderOr(DefaultUserFolder());
    AddChoices(*grid);
    AddFolders(*grid);
    AddCheckBoxes(*grid);
    AddButtons(*box);
    SetSizerAndFit(box);
    // Measured while the error line is still empty, so this is the dialog's own width less the
    // border on each side: a client width of 400 wraps errors at 390.
    errorWidth = GetClientSize().GetWidth() - 2 * kBorder;
    services.placement.Place(*this);
}

OptionsDialog::~OptionsDialog() {
    services.slot.Release(*this);
    services.quitAnswers.SendQuitAnswer(0);
}

void OptionsDialog::Dismiss() {
    // A chooser opened from a picker runs its own modal loop beneath this dialog's handler.
    // EndModal only asks that loop to return, so destroying the dialog at once would remove the
    // chooser's parent while its loop still runs.
    if (wxDialog* chooser = ModalDialogs::Instance().ChildOf(this)) {
        chooser->EndModal(wxID_CANCEL);
        CallAfter([this] { Destroy(); });  // once the chooser's loop has returned
        return;
    }
    Destroy();
}

wxString OptionsDialog::Message(const std::string& key) const {
    return services.config.MessageString(key);
}

wxString OptionsDialog::Builtin(BuiltinTextId id) const {
    return wxString::FromUTF8(services.preferences.Text(id));
}

bool OptionsDialog::ClientReady() const {
    return services.link.Facts().state == ClientLinkFacts::State::Ready;
}

void OptionsDialog::AddChoices(wxGridBagSizer& grid) {
    wxArrayString languages;
    services.config.LanguageNames(languages);
    languageBox = new wxComboBox(this, kComboId, wxEmptyString, wxDefaultPosition, wxDefaultSize, languages,
                                 wxCB_READONLY, wxDefaultValidator, "comboBox");
    SelectIfPresent(*languageBox, services.preferences.GetLanguage().index);
    grid.Add(Label(this, Message("language")), {0, 0}, {1, 1}, wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL,
             kBorder);
    grid.Add(languageBox, {0, 1}, {1, 1}, wxALL, kBorder);

    // Known before the dialog is made (ShowOptionsDialog sees to it): the UI
    // thread never waits for the graphics check. None only when the launcher's
    // end abandoned the check, which the Error text then stands for.
    const GraphicsMode recommended = services.graphics.CheckedMode().value_or(GraphicsMode::Unusable);
    wxString automatic = Builtin(BuiltinTextId::Error);
    if (recommended == GraphicsMode::Normal)
        automatic = Message("zel_dialog_graphics_normal");
    else if (recommended == GraphicsMode::Compatibility)
        automatic = Message("zel_dialog_graphics_compat");
    wxArrayString modes;
    // Entries are added in the order of kGraphicsAuto, kGraphicsNormalForced and
    // kGraphicsCompatibilityForced, so a selection index doubles as the stored choice. The first
    // entry is the config's "auto" text with the recommended mode's name substituted.
    modes.Add(wxString::FromUTF8(
        FormatConfigText(services.config.Message("zel_dialog_graphics_auto"), {automatic.utf8_string()})));
    modes.Add(Message("zel_dialog_graphics_normal"));
    modes.Add(Message("zel_dialog_graphics_compat"));
    graphicsBox = new wxComboBox(this, kComboId, wxEmptyString, wxDefaultPosition, wxDefaultSize, modes, wxCB_READONLY,
                                 wxDefaultValidator, "comboBox");
    graphicsBox->SetSelection(StoredGraphicsSelection(services.preferences.Compatibility()));
    grid.Add(Label(this, Message("zel_dialog_graphics_mode")), {1, 0}, {1, 1},
             wxLEFT | wxRIGHT | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, kBorder);
    grid.Add(graphicsBox, {1, 1}, {1, 1}, wxLEFT | wxRIGHT, kBorder);
}

void OptionsDialog::AddFolders(wxGridBagSizer& grid) {
    auto picker = [this](int id, const std::string& path) {
        auto* made = new wxDirPickerCtrl(this, id, wxString::FromUTF8(path), wxEmptyString, wxDefaultPosition,
                                         wxSize(kPickerWidth, -1), kPickerStyle, wxDefaultValidator, "dirpicker");
        // The picker does not always copy its path into its text (seen with
        // folders under a hidden one): shown here, without a change event.
        made->GetTextCtrl()->ChangeValue(wxString::FromUTF8(path));
        return made;
    };
    cachePicker = picker(kCachePickerId, cacheFolder);
    grid.Add(Label(this, Builtin(BuiltinTextId::CacheFolder)), {2, 0}, {1, 1},
             wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, kBorder);
    grid.Add(cachePicker, {2, 1}, {1, 1}, wxALL | wxALIGN_CENTER_VERTICAL | wxEXPAND, kBorder);
    userPicker = picker(kUserPickerId, userFolder);
    grid.Add(Label(this, Builtin(BuiltinTextId::UserSettingsFolder)), {3, 0}, {1, 1},
             wxLEFT | wxRIGHT | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, kBorder);
    grid.Add(userPicker, {3, 1}, {1, 1}, wxLEFT | wxRIGHT | wxALIGN_CENTER_VERTICAL | wxEXPAND, kBorder);

    errorText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL, "staticText");
    errorText->SetForegroundColour(kErrorColour);
    // Across both columns: a long error never widens the labels' column and
    // squeezes the controls beside it.
    grid.Add(errorText, {4, 0}, {1, 2}, wxLEFT | wxRIGHT | wxALIGN_CENTRE, kBorder);
}

void OptionsDialog::AddCheckBoxes(wxGridBagSizer& grid) {
    const PreferencesView& preferences = services.preferences;
    auto* column = new wxFlexGridSizer(1, 0, 0);
    // The check boxes sit only in the controls' column, on row 5, under the error line on row 4.
    grid.Add(column, {5, 1}, {1, 1}, wxALL, 0);
    // Moving data always starts ticked; its state is not read from the preferences.
    moveFilesBox = CheckBox(this, kMoveFilesId, Builtin(BuiltinTextId::MoveDataToNewFolders), true);
    confirmQuitBox = CheckBox(this, kConfirmQuitId, Builtin(BuiltinTextId::AskBeforeQuitting),
                              IsSet(preferences.ConfirmQuit()));
    // The box asks whether to prompt while the store keeps "don't ask", so the value is inverted
    // here and again in ApplyCheckBoxes.
    promptGraphicsBox = CheckBox(this, kCheckId, Builtin(BuiltinTextId::PromptGraphicsMode),
                                 !IsSet(preferences.DontAskGraphics()));
    for (wxCheckBox* box : {moveFilesBox, confirmQuitBox, promptGraphicsBox})
        column->Add(box, 1, wxALL, kBorder);
    // The console box exists only when the config has a console; every later use checks the
    // pointer for null.
    if (services.config.HasConsole()) {
        consolePersistenceBox = CheckBox(this, kCheckId, Builtin(BuiltinTextId::KeepConsoleOpen),
                                         IsSet(preferences.ConsolePersistence()));
        column->Add(consolePersistenceBox, 1, wxALL, kBorder);
    }
}

void OptionsDialog::AddButtons(wxSizer& box) {
    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    // Kept as a plain window because only Enable and Disable are needed; the folder checks switch
    // it.
    okButton = FindWindow(wxID_OK);
    if (wxWindow* cancel = FindWindow(wxID_CANCEL))
        cancel->SetLabel(Builtin(BuiltinTextId::Cancel));
    auto* defaults = new wxButton(this, kDefaultsId, Builtin(BuiltinTextId::Defaults), wxDefaultPosition, wxDefaultSize,
                                  0, wxDefaultValidator, "button");
    buttons->Add(defaults, 1, wxALL | wxEXPAND, kBorder);
    box.Add(buttons, 1, wxALL | wxALIGN_RIGHT, kBorder);
}

void OptionsDialog::OnFolderPicked(wxFileDirPickerEvent& event) {
    const std::string path = event.GetPath().utf8_string();
    if (ClientReady())
        services.client.RequestFolderSizes();  // the answer counts at the next check
    // Both pickers share this handler; the id tells which folder, and which stored error slot, the
    // result belongs to.
    const bool cache = event.GetId() == kCachePickerId;
    const FolderProbe probe = ProbeFolder(path);
    (cache ? cacheError : userError) = probe.error;
    if (!probe.error.IsError()) {
        // Room is checked only for a folder that probed without error, using the size the client
        // last reported for that folder.
        const uint64_t reported = cache ? services.client.CacheFolderBytes() : services.client.UserFolderBytes();
        if (!services.space.HasRoom(cache ? cacheFolder : userFolder, probe.probed, reported)) {
            SetErrorLine(Message("zel_not_enough_space"));
            return;
        }
    }
    // OK is enabled only when neither picker holds an error; otherwise the cache error is shown
    // first.
    if (!cacheError.IsError() && !userError.IsError()) {
        SetErrorLine(wxEmptyString);
        okButton->Enable();
        return;
    }
    ShowError(cacheError.IsError() ? cacheError : userError);
}

void OptionsDialog::ShowError(const ErrorPair& error) {
    std::string text;
    // A nonzero system error takes the system's text; otherwise the errno-style code is formatted.
    if (error.systemError != 0)
        FormatSystemError(static_cast<uint32_t>(error.systemError), text);
    else
        FormatErrno(error.code, text);
    SetErrorLine(wxString::FromUTF8(text));
    okButton->Disable();
}

void OptionsDialog::ShowNotEnoughSpace() {
    SetErrorLine(Message("zel_not_enough_space"));
    okButton->Disable();
}

void OptionsDialog::SetErrorLine(const wxString& text) {
    // An unchanged text skips the relayout, so repeated picks that give the same error do not
    // resize the dialog.
    if (errorText->GetLabel() == text)
        return;
    errorText->SetLabel(text);
    errorText->Wrap(errorWidth);
    // Every control keeps its size: the dialog grows by the error's lines and
    // goes back once the line is empty.
    GetSizer()->SetSizeHints(this);
    Fit();
    // A new size lays the dialog out; an error as high as the empty line left
    // it would keep the empty text's spot, a point in the middle.
    Layout();
}

void OptionsDialog::OnResetDefaults(wxCommandEvent&) {
    // Recomputes the defaults before the DefaultCacheFolder and DefaultUserFolder calls below read
    // them.
    ComputeDefaultFolders();
    // The language goes back to the stored preference, not to a fixed entry.
    SelectIfPresent(*languageBox, services.preferences.GetLanguage().index);
    // Set by the program: no picker event, so no folder check follows.
    cachePicker->SetPath(wxString::FromUTF8(DefaultCacheFolder()));
    userPicker->SetPath(wxString::FromUTF8(DefaultUserFolder()));
    moveFilesBox->SetValue(true);
    confirmQuitBox->SetValue(true);
    graphicsBox->SetSelection(kGraphicsAuto);
    if (consolePersistenceBox)
        consolePersistenceBox->SetValue(false);
    promptGraphicsBox->SetValue(true);
    // The pickers' last errors stay: a later pick shows the other one's again.
    SetErrorLine(wxEmptyString);
    okButton->Enable();
}

// Returns whether a restart is needed: SetLanguage's own answer, or true when the graphics
// selection differs from what is stored.
bool OptionsDialog::ApplyLanguageAndGraphics() {
    const int language = languageBox->GetSelection();
    // No selection (-1), or an index past the table, falls back to row 0.
    const size_t row = language >= 0 && static_cast<size_t>(language) < LanguageTable.size()
                           ? static_cast<size_t>(language)
                           : 0;
    bool restart = services.preferences.SetLanguage(LanguageTable[row]);
    const int graphics = graphicsBox->GetSelection();
    // Graphics is stored only when it differs, so an unchanged box never asks for a restart.
    if (graphics != StoredGraphicsSelection(services.preferences.Compatibility())) {
        services.preferences.SetCompatibility(CompatibilityValue(graphics));
        restart = true;
    }
    return restart;
}

void OptionsDialog::ApplyCheckBoxes() {
    PreferencesWriter& preferences = services.preferences;
    preferences.SetConfirmQuit(confirmQuitBox->GetValue());
    preferences.SetDontAskGraphics(!promptGraphicsBox->GetValue());
    if (consolePersistenceBox)
        preferences.SetConsolePersistence(consolePersistenceBox->GetValue());
}

bool OptionsDialog::AcceptFolder(const std::string& chosen, const std::string& opened, uint64_t reportedBytes) {
    ErrorPair error;
    // PrepareTargetFolder refuses a folder the preferences could not store
    // before it makes anything.
    if (!PrepareTargetFolder(chosen, error)) {
        ShowError(error);
        return false;
    }
    // The room check runs after the folder is prepared, against the folder the dialog opened with.
    if (!services.space.HasRoom(opened, chosen, reportedBytes)) {
        ShowNotEnoughSpace();
        return false;
    }
    return true;
}

void OptionsDialog::OnApply(wxCommandEvent&) {
    // The language, graphics and check boxes are written before any folder is checked, so a folder
    // refused later in this method leaves them stored while the dialog stays open.
    bool restart = ApplyLanguageAndGraphics();
    ApplyCheckBoxes();
    const std::string oldCache = services.preferences.CacheFolderOr(DefaultCacheFolder());
    const std::string oldUser = services.preferences.UserFolderOr(DefaultUserFolder());
    const bool move = moveFilesBox->GetValue();
    const std::string newCache = cachePicker->GetPath().utf8_string();
    const std::string newUser = userPicker->GetPath().utf8_string();
    bool changed = false;
    // Each row refers to the locals above plus the size the client reported; both folders are
    // checked the same way, cache first.
    const struct {
        const std::string& chosen;
        const std::string& stored;
        const std::string& opened;
        uint64_t reported;
    } folders[] = {{newCache, oldCache, cacheFolder, services.client.CacheFolderBytes()},
                   {newUser, oldUser, userFolder, services.client.UserFolderBytes()}};
    for (const auto& folder : folders) {
        // A folder equal to the stored one needs no check and does not count as a change.
        if (SameFolderPath(folder.chosen, folder.stored))
            continue;
        if (!AcceptFolder(folder.chosen, folder.opened, folder.reported))
            return;  // the dialog stays open, the folders as they were
        changed = true;
    }
    if (changed) {
        if (!StoreFolders(oldCache, newCache, newUser))
            return;  // nothing stored, nothing sent: the dialog stays open
        // Only a ready client moves its data; otherwise the new folders count
        // from the next start, and the player is told so.
        if (!move || !ClientReady() || !services.client.SendMoveFolders(newCache, newUser))
            restart = true;
    }
    if (restart)
        services.dialogs.ShowInfo("changes_on_restart");
    services.quitAnswers.SendQuitAnswer(0);
    Destroy();
}

bool OptionsDialog::StoreFolders(const std::string& oldCache, const std::string& newCache, const std::string& newUser) {
    // The same kErrorInvalidName refusal is shown whichever of the two stores fails.
    if (!services.preferences.SetCacheFolder(newCache)) {
        ShowError(ErrorPair::System(kErrorInvalidName));
        return false;
    }
    if (!services.preferences.SetUserFolder(newUser)) {
        // Puts the cache folder back so that the two folders are never stored apart.
        services.preferences.SetCacheFolder(oldCache);  // both or neither
        ShowError(ErrorPair::System(kErrorInvalidName));
        return false;
    }
    return true;
}

void OptionsDialog::OnCancel(wxCommandEvent&) {
    // The destructor releases the slot and sends the quit answer, so Cancel and the close box need
    // nothing more.
    Destroy();
}

void OptionsDialog::OnClose(wxCloseEvent&) {
    Destroy();
}

OptionsRequest ShowOptionsDialog(const OptionsDialog::Services& services) {
    // The checks run in this order, so a request that would be refused is refused even before the
    // graphics check has its answer.
    if (services.launch.State() < LaunchState::CheckFolders)
        return OptionsRequest::Handled;
    // An empty function counts as no other instance running.
    if (services.otherInstanceRunning && services.otherInstanceRunning()) {
        services.dialogs.ShowError("zel_single_instance_options");
        return OptionsRequest::Handled;
    }
    if (services.fileMoves.Running()) {
        services.dialogs.ShowError(services.preferences.Text(BuiltinTextId::WaitForFolderMoves));
        return OptionsRequest::Handled;
    }
    // An open dialog is left as it is; it is neither raised nor updated.
    if (services.slot.Current())
        return OptionsRequest::Handled;
    if (!services.graphics.CheckedMode())
        return OptionsRequest::AwaitsGraphicsCheck;
    auto* dialog = new OptionsDialog(services.placement.Parent(), wxID_ANY, services.config.MessageString("options"),
                                     services);
    dialog->Reveal();
    dialog->Raise();
    return OptionsRequest::Handled;
}

// clang-format off
wxBEGIN_EVENT_TABLE(OptionsDialog, wxDialog)
    EVT_BUTTON(OptionsDialog::kDefaultsId, OptionsDialog::OnResetDefaults)
    EVT_BUTTON(wxID_OK, OptionsDialog::OnApply)
    EVT_BUTTON(wxID_CANCEL, OptionsDialog::OnCancel)
    EVT_CLOSE(OptionsDialog::OnClose)
    EVT_DIRPICKER_CHANGED(OptionsDialog::kCachePickerId, OptionsDialog::OnFolderPicked)
    EVT_DIRPICKER_CHANGED(OptionsDialog::kUserPickerId, OptionsDialog::OnFolderPicked)
wxEND_EVENT_TABLE()
// clang-format on

}  // namespace kv
