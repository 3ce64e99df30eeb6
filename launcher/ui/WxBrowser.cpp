/*
 * Opens addresses in the default browser. Open drops non-http addresses and requests while another
 * is pending, then runs Launch on the UI thread. Launch also drops starts within 1.5 s of the last
 * one.
 */
#include "launcher/ui/WxBrowser.h"

#include <wx/utils.h>

#include "libs/text/UrlSplit.h"

namespace kv {

namespace {

void LaunchDefaultBrowser(const std::string& url) {
    wxLaunchDefaultBrowser(wxString::FromUTF8(url.data(), url.size()));
}

}  // namespace

WxBrowser::WxBrowser(UiThread& ui, std::function<void(const std::string&)> launch)
    : calls(ui), launch(launch ? std::move(launch) : LaunchDefaultBrowser) {}

void WxBrowser::Open(const std::string& url) {
    if (LacksHttpScheme(url))
        return;
    // exchange lets exactly one caller, from any thread, claim the pending start.
    if (starting.exchange(true)) {
        ++dropped;  // one is on its way already
        return;
    }
    if (calls.OnUiThread())
        Launch(url);
    else
        calls.Post([this, url] { Launch(url); });
}

void WxBrowser::Launch(const std::string& url) {
    const auto now = std::chrono::steady_clock::now();
    // A default time point means no browser was started yet.
    if (lastStart != std::chrono::steady_clock::time_point{} && now - lastStart < kStartingFor) {
        ++dropped;
        droppedLog.Write("a browser start was asked for while one was starting: not started");
    } else {
        launch(url);
        // The interval counts from when the launch call returned.
        lastStart = std::chrono::steady_clock::now();
    }
    // Cleared on both branches, so the next request can get through.
    starting = false;
}

}  // namespace kv
