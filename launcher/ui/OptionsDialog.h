#pragma once
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "launcher/settings/BuiltinText.h"
#include "launcher/ui/BoxClearance.h"
#include "launcher/ui/DialogSlot.h"
#include "launcher/ui/OptionsFolders.h"
#include "libs/files/ErrorPair.h"

class wxCheckBox;
class wxComboBox;
class wxDirPickerCtrl;
class wxFileDirPickerEvent;
class wxGridBagSizer;
class wxStaticText;

namespace kv {

class ClientLinkView;
class ClientQuitAnswers;
class ClientRequests;
class ConfigView;
class DialogPlacement;
class FileMoveEvents;
class GraphicsModeSource;
class LaunchView;
class PlayerDialogs;
class PreferencesWriter;

// The options dialog: language, graphics mode, the cache and user folders (and
// whether the running client moves its data there), and the confirmations.
// Modeless; at most one is open. OK stores the choices, Cancel and the close
// box store nothing; every way out tells the client the dialog closed.
class OptionsDialog : public wxDialog {
public:
    // Window ids of the controls. Both combo boxes share one id, and so do the
    // graphics-prompt and console check boxes: every value is read at OK.
    static constexpr int kComboId = 1001;
    static constexpr int kCachePickerId = 1005;
    static constexpr int kUserPickerId = 1006;
    static constexpr int kDefaultsId = 1007;
    static constexpr int kMoveFilesId = 1008;
    static constexpr int kConfirmQuitId = 1010;
    static constexpr int kCheckId = 1011;

    // What the dialog needs of the launcher around it; everything referred to
    // outlives the dialog.
    struct Services {
        const ConfigView& config;         // texts, language names, "console"
        PreferencesWriter& preferences;   // what the dialog shows and stores
        GraphicsModeSource& graphics;     // the automatic choice's name, once known
        const LaunchView& launch;         // no dialog before the folders are known
        const ClientLinkView& link;       // whether the client is ready
        ClientRequests& client;           // folder sizes and moves
        ClientQuitAnswers& quitAnswers;   // the closing answer
        PlayerDialogs& dialogs;           // refusals and the restart notice
        const FileMoveEvents& fileMoves;  // no dialog while the client moves files
        DialogPlacement& placement;
        DialogSlot<OptionsDialog>& slot;  // held while it is open
        std::function<bool()> otherInstanceRunning;
        VolumeSpace space = VolumeSpace::System();
    };

    // Made once the graphics check has its answer (ShowOptionsDialog).
    OptionsDialog(wxWindow* parent, wxWindowID id, const wxString& title, const Services& services);
    ~OptionsDialog() override;

    // Shows the dialog, never over an open message box.
    void Reveal() { clearance.Show(); }

    // Closes the dialog from outside (the launcher's end) without storing
    // anything; a folder chooser it has open is ended first.
    void Dismiss();

private:
    void AddChoices(wxGridBagSizer& grid);
    void AddFolders(wxGridBagSizer& grid);
    void AddCheckBoxes(wxGridBagSizer& grid);
    void AddButtons(wxSizer& box);
    wxString Message(const std::string& key) const;
    wxString Builtin(BuiltinTextId id) const;
    bool ClientReady() const;

    void OnFolderPicked(wxFileDirPickerEvent& event);
    void ShowError(const ErrorPair& error);
    void ShowNotEnoughSpace();
    // Shows the text (empty: no error) wrapped to the dialog's width, and lays
    // the dialog out again around it.
    void SetErrorLine(const wxString& text);
    void OnResetDefaults(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    bool ApplyLanguageAndGraphics();
    void ApplyCheckBoxes();
    // The picker's new folder checked and made, or false with the error shown.
    // opened: the folder when the dialog was made, whose volume needs no room check.
    bool AcceptFolder(const std::string& chosen, const std::string& opened, uint64_t reportedBytes);
    // Stores both new folders, or neither with the refusal shown.
    bool StoreFolders(const std::string& oldCache, const std::string& newCache, const std::string& newUser);

    const Services services;
    std::string cacheFolder;
    std::string userFolder;
    wxComboBox* languageBox = nullptr;
    wxComboBox* graphicsBox = nullptr;
    wxCheckBox* consolePersistenceBox = nullptr;
    wxCheckBox* promptGraphicsBox = nullptr;
    wxDirPickerCtrl* cachePicker = nullptr;
    wxDirPickerCtrl* userPicker = nullptr;
    wxStaticText* errorText = nullptr;
    wxCheckBox* moveFilesBox = nullptr;
    wxCheckBox* confirmQuitBox = nullptr;
    wxWindow* okButton = nullptr;
    ErrorPair cacheError;
    ErrorPair userError;
    int errorWidth = 0;  // the error line wraps here: the dialog's width without it
    BoxClearance clearance;

    wxDECLARE_EVENT_TABLE();
};

// What a request for the options dialog came to.
enum class OptionsRequest {
    Handled,              // opened, refused, or one is open already
    AwaitsGraphicsCheck,  // it would open, but the graphics check has no answer yet: nothing shown
};

// Opens the options dialog, or tells the player why not (UI thread): nothing
// before the launch has reached its folder check, an error box while another
// launcher runs or the client moves files, and nothing new while one is open.
// The dialog names the graphics check's recommendation, which this never waits
// for: before the check has its answer nothing opens (OptionsDialogOpener asks
// again once it has).
OptionsRequest ShowOptionsDialog(const OptionsDialog::Services& services);

}  // namespace kv
