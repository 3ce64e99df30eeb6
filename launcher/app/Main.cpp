#include "launcher/app/LauncherApp.h"

wxIMPLEMENT_APP(LauncherApp);
