#include "launcher/app/LauncherApp.h"

using namespace kv;

wxIMPLEMENT_APP(LauncherApp);
