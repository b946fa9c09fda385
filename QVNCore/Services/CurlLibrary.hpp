#pragma once
// libcurl, loaded on first use rather than at launch: only a feedback report
// needs it, and with its own dependencies it is a quarter of the libraries
// the app would otherwise load before it answers its first request.

#include <curl/curl.h>

namespace qvn {

struct CurlLibrary {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_perform) easyPerform;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;

    // Loaded and initialised once for the process, thread-safe; throws
    // TransportError when the library or one of its functions is missing.
    static const CurlLibrary& get();
};

} // namespace qvn
