#pragma once
#include <optional>
#include <string>
#include <vector>

#include "launcher/graphics/GraphicsPromptText.h"

// What the loading window needs of the application. LauncherApp implements it; tests
// give a small fake. Every call may come from the UI thread; FindMessage also from
// the threads that set the status line by key.
class LauncherWindowHost {
public:
    virtual ~LauncherWindowHost() = default;
    // Started by Steam: the Settings button is then neither drawn nor operated.
    virtual bool StartedBySteam() const = 0;
    // The launch task has a pending request for its final state 17 (a stop or a fatal
    // error): the window neither highlights nor moves, and Close ignores the pointer.
    virtual bool StopPending() const = 0;
    // The launch task's state: its requested state while one is pending, else its
    // current state. The terms text waits until it is above 3.
    virtual int LaunchState() const = 0;
    // The configuration's message of that key (UTF-8); nothing while the key is missing,
    // including before the configuration is loaded.
    virtual std::optional<std::string> FindMessage(const std::string& key) const = 0;
    // The built-in "Loading..." in the player's language (UTF-8).
    virtual std::string LoadingText() const = 0;
    // Close button: ask the client link to quit (it ends the launcher when no client runs).
    virtual void RequestQuit() = 0;
    // Settings button: open the options dialog.
    virtual void ShowOptionsDialog() = 0;
    // The driver-age warning's two runs, or none while the display driver is younger
    // than a year (runs the graphics check first).
    virtual std::vector<DriverWarningRun> DriverAgeWarning() { return {}; }
};
