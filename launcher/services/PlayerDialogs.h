#pragma once
#include <string>

namespace kv {

// The dialogs the launch and the client link open for the player. Any thread:
// each is opened on the UI thread.
class PlayerDialogs {
public:
    virtual ~PlayerDialogs() = default;
    // An error message box with the text (UTF-8).
    virtual void ShowError(const std::string& text) = 0;
    // An information box with the configuration's message of the key (the key
    // itself when there is none).
    virtual void ShowInfo(const std::string& key) = 0;
    // The boxes asked for and still waiting for the open one are never shown:
    // the client that asked for them has ended.
    virtual void DropWaitingBoxes() = 0;
    // The graphics-mode prompt (or what replaces it: see the prompt's rules).
    virtual void ShowGraphicsPrompt(bool afterClient) = 0;
    virtual void ShowOptions() = 0;
    // The confirm-quit dialog, unless it is open already.
    virtual void ShowConfirmQuit() = 0;
    // The update dialog; its answer comes back to the launch task. False when
    // there is none to show: the launch then goes on with this launcher.
    virtual bool ShowUpdate() = 0;
    // Dialogs open centred on this point of the screen while the client's
    // window is up (the client reports it).
    virtual void SetAnchor(int x, int y) = 0;
};

}  // namespace kv
