#pragma once

namespace kv {

// GTK probes the OpenGL visuals when it opens the display, which loads the
// system's GL driver (with software rendering, all of LLVM): tens of
// milliseconds and some 55 MiB before the first window, for GL that the
// launcher's windows never use. These switch that probe off for GTK's own
// start-up only, so programs started later (the game client) get the
// environment as it was.

// Before the toolkit starts and before any other thread: true when it set
// GTK's switch (a player's own setting is left alone).
bool SwitchOffToolkitGl();
// Once the toolkit has started, before other threads run: takes the switch
// back out of the environment when SwitchOffToolkitGl put it there.
void RestoreToolkitGlSetting(bool switchedOff);

}  // namespace kv
