/*
 * Keeps the last requested start under a mutex and logs each one; Launch answers with whatever
 * result holds at that moment.
 */
#include "support/fakes/RecordingClientStarter.h"

namespace kv {

int32_t RecordingClientStarter::Launch(const std::string& executable, const std::vector<std::string>& arguments,
                                       const std::string& commandLine) {
    {
        std::lock_guard lock(mutex);
        last = ClientStart{executable, arguments, commandLine};
    }
    // Logged after the start is stored, so a test woken by the entry already sees it in Last().
    log.Record("Starter.Launch " + executable);
    return result;
}

bool RecordingClientStarter::Started() const {
    std::lock_guard lock(mutex);
    return last.has_value();
}

ClientStart RecordingClientStarter::Last() const {
    std::lock_guard lock(mutex);
    // Before any Launch this is a default ClientStart: empty strings and no arguments.
    return last.value_or(ClientStart{});
}

}  // namespace kv
