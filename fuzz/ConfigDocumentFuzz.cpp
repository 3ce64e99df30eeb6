// The configuration document comes from a server that any web page can choose
// through the URL schemes: parse every input, then read it back every way the
// launcher does.
#include "launcher/config/ConfigStore.h"
#include "launcher/launch/ClientCommandLine.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConfigStore store;
    store.Parse(data, size);
    const std::string key(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    (void)store.GetInt("binary_count", 0);
    (void)store.GetInt(key.c_str(), 7);
    (void)store.GetString(key.c_str());
    (void)store.Message(key);
    (void)store.MessageString("zel_check_security");
    (void)store.WindowTitle();
    (void)store.WindowSizes();
    (void)store.DownloadName(0);
    (void)store.LauncherVersion();
    (void)store.GpuDriversUrlFormat();
    wxArrayString names;
    store.LanguageNames(names);
    ClientArgumentsSource source;
    source.params = store.Params();
    source.launcherProcessId = 0x1A2B;
    const ArgumentList arguments = ClientArgumentVector(source);
    if (arguments.size() != 2 * source.params.size() + 2)
        std::abort();
    (void)ClientCommandLineText(source);
    return 0;
}
