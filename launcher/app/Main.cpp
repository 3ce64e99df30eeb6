#include "launcher/app/LauncherApp.h"
#include "launcher/app/ProgramInfo.h"
#include "libs/platform/GlProbeChild.h"
#include "libs/platform/StandardStreams.h"

using namespace kv;

wxIMPLEMENT_APP_NO_MAIN(LauncherApp);

int main(int argc, char** argv) {
    OpenMissingStandardStreams();
    // Answered before the toolkit or any part of the launcher starts: the
    // graphics check's probe child, and "--help" ("-h") or "--version" alone.
    if (GlProbeChild::Requested(argc, argv))
        return GlProbeChild::Answer();
    if (const ProgramInfo::Request request = ProgramInfo::Requested(argc, argv); request != ProgramInfo::Request::None)
        return ProgramInfo::Answer(request);
    return wxEntry(argc, argv);
}
