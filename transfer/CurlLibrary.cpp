/*
 * Loads libcurl on first use and fills a CurlLibrary with its entry points: Get runs Load once
 * under std::call_once and gives every caller the same result, which is null if the library, any
 * entry point or curl_global_init fails; that null is kept and loading is never retried.
 */
#include "transfer/CurlLibrary.h"

#include <mutex>

#include "libs/platform/SharedLibrary.h"

namespace kv {

namespace {

bool BindAll(const SharedLibrary& library, CurlLibrary& curl) {
    // Stops at the first missing name; the fields bound before it stay set, but Load then returns
    // null.
    return library.Bind("curl_easy_init", curl.easy_init) && library.Bind("curl_easy_cleanup", curl.easy_cleanup) &&
           library.Bind("curl_easy_setopt", curl.easy_setopt) && library.Bind("curl_easy_getinfo", curl.easy_getinfo) &&
           library.Bind("curl_multi_init", curl.multi_init) && library.Bind("curl_multi_cleanup", curl.multi_cleanup) &&
           library.Bind("curl_multi_add_handle", curl.multi_add_handle) &&
           library.Bind("curl_multi_remove_handle", curl.multi_remove_handle) &&
           library.Bind("curl_multi_perform", curl.multi_perform) && library.Bind("curl_multi_poll", curl.multi_poll) &&
           library.Bind("curl_multi_wakeup", curl.multi_wakeup) &&
           library.Bind("curl_multi_info_read", curl.multi_info_read) &&
           library.Bind("curl_slist_append", curl.slist_append) &&
           library.Bind("curl_slist_free_all", curl.slist_free_all);
}

// Loads the library (for good: TLS libraries do not unload) and sets it up.
// The set-up runs once, under call_once, so no two threads race in it.
const CurlLibrary* Load() {
    // Allocated and never deleted, so no destructor closes the library at exit.
    static SharedLibrary& library = *new SharedLibrary;  // never closed
    if (!library.OpenInstalled("libcurl.so.4"))
        return nullptr;
    // Static, so the returned pointer stays valid after Load returns.
    static CurlLibrary curl;
    decltype(&curl_global_init) globalInit = nullptr;
    // curl_global_init is bound only for this one call, after all other entry points are bound,
    // and runs with CURL_GLOBAL_ALL.
    if (!BindAll(library, curl) || !library.Bind("curl_global_init", globalInit) ||
        globalInit(CURL_GLOBAL_ALL) != CURLE_OK)
        return nullptr;
    return &curl;
}

}  // namespace

const CurlLibrary* CurlLibrary::Get() {
    static std::once_flag once;
    static const CurlLibrary* loaded = nullptr;
    std::call_once(once, [] { loaded = Load(); });
    return loaded;
}

}  // namespace kv
