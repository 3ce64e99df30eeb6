#include "launcher/app/FatalErrorBox.h"

#include "launcher/app/AppExit.h"
#include "launcher/app/FatalErrorText.h"
#include "launcher/config/ConfigView.h"
#include "launcher/settings/BuiltinText.h"
#include "launcher/settings/PreferencesView.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kv {

FatalErrorBox::FatalErrorBox(UiThread& ui, const ConfigView& config, const PreferencesView& texts, AppExit& exit,
                             std::function<wxWindow*()> parent)
    : calls(ui), config(config), texts(texts), exit(exit), parent(std::move(parent)) {}

void FatalErrorBox::Raise(const PendingError& error) {
    // One box is enough: the first error asks for it, and it shows the newest.
    if (slot.Record(error))
        ShowRecorded();
}

void FatalErrorBox::ShowRecorded() {
    // Before the main loop runs, the end of the box could not leave it: show it from there.
    if (!calls.OnUiThread() || wxTheApp == nullptr || !wxTheApp->IsMainLoopRunning()) {
        calls.Post([this] { ShowRecorded(); });
        return;
    }
    if (std::optional<PendingError> record = slot.Take())
        Show(*record);
}

void FatalErrorBox::Show(const PendingError& record) {
    const std::string text = FatalErrorText(record, config.Message(record.messageKey),
                                            config.Message("zel_check_security"));
    // Said on the terminal first: the box may never be seen (a session that
    // ends answers it at once), and whoever started the launcher from a
    // terminal learns there why it ended.
    const std::string line = FatalErrorLine(record, text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (const char* file = std::getenv(kTextFileVariable); file != nullptr && *file != '\0')
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    wxMessageDialog box(parent(), wxString::FromUTF8(text), wxString::FromUTF8(texts.Text(BuiltinTextId::Error)),
                        wxOK | wxICON_ERROR | wxCENTRE);
    exit.ShowModal(box);
    if (record.exitAfter) {
        exit.SetExitCode(ToExitCode(record.fatalCode));
        exit.Exit();
    }
}

}  // namespace kv
