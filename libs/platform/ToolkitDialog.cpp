#include "libs/platform/ToolkitDialog.h"

#include <dlfcn.h>

namespace kv {

namespace {

// GTK's answer of an OK button (GTK_RESPONSE_OK).
constexpr int kResponseOk = -5;

}  // namespace

bool AnswerToolkitDialog(void* dialog) {
    // GTK comes with the UI library, not with this layer: it is looked up
    // among the libraries the process has loaded.
    using Respond = void (*)(void* dialog, int response);
    const auto respond = reinterpret_cast<Respond>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    if (dialog == nullptr || respond == nullptr)
        return false;
    respond(dialog, kResponseOk);
    return true;
}

}  // namespace kv
