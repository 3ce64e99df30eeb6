#include "launcher/app/LauncherApp.h"
#include "libs/platform/GlProbeChild.h"
#include "libs/platform/StandardStreams.h"

using namespace kv;

wxIMPLEMENT_APP_NO_MAIN(LauncherApp);

int main(int argc, char** argv) {
    OpenMissingStandardStreams();
    // The graphics check's probe child: answered before the toolkit or any
    // part of the launcher starts.
    if (GlProbeChild::Requested(argc, argv))
        return GlProbeChild::Answer();
    return wxEntry(argc, argv);
}
