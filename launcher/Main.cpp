/*
 * Makes LauncherApp the wxWidgets application, whose macro supplies the program's entry point.
 */
#include "launcher/LauncherApp.h"

wxIMPLEMENT_APP(LauncherApp);
