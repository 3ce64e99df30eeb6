#pragma once
#include <curl/curl.h>

namespace kv {

// libcurl's entry points, the library loaded and set up by the first use
// rather than with the program. It brings some thirty libraries of its own (TLS,
// name lookup, authentication), which only the transfer program (see
// TransferHost) loads: the launcher itself never maps them.
struct CurlLibrary {
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;

    // The library, loaded and set up by the first call from any thread; null
    // when it cannot be loaded or lacks an entry point (every transfer then
    // fails).
    static const CurlLibrary* Get();
};

}  // namespace kv
