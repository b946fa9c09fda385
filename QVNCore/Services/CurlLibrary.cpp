/*
 * Opens libcurl at run time and fills a table of function pointers that get() builds once and
 * shares between callers. load() looks up each function first and runs curl's global
 * initialisation last, so a missing function throws before curl has been called at all.
 */
#include "QVNCore/Services/CurlLibrary.hpp"

#include "QVNCore/Services/LiveFeedbackTransport.hpp"

#include <dlfcn.h>

#include <string>

namespace qvn {
namespace {

constexpr const char* kSoname = "libcurl.so.4";

template <class Function>
void resolve(void* library, const char* name, Function& function) {
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr) throw TransportError(std::string("libcurl lacks ") + name);
    // The target type comes from the field, whose decltype in the header keeps it in step with
    // curl's own declaration.
    function = reinterpret_cast<Function>(symbol);
}

CurlLibrary load() {
    // Never closed: curl's global state lives as long as the process.
    void* library = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* reason = ::dlerror();
        throw TransportError(std::string("Could not load ") + kSoname + (reason ? std::string(": ") + reason : ""));
    }
    CurlLibrary curl{};
    resolve(library, "curl_global_init", curl.globalInit);
    resolve(library, "curl_easy_init", curl.easyInit);
    resolve(library, "curl_easy_cleanup", curl.easyCleanup);
    resolve(library, "curl_easy_setopt", curl.easySetopt);
    resolve(library, "curl_easy_perform", curl.easyPerform);
    resolve(library, "curl_easy_getinfo", curl.easyGetinfo);
    resolve(library, "curl_easy_strerror", curl.easyStrerror);
    resolve(library, "curl_slist_append", curl.slistAppend);
    resolve(library, "curl_slist_free_all", curl.slistFreeAll);
    curl.globalInit(CURL_GLOBAL_DEFAULT);
    return curl;
}

} // namespace

// A failed load is tried again by the next caller.
const CurlLibrary& CurlLibrary::get() {
    // Concurrent first callers wait here while one of them loads.
    static const CurlLibrary curl = load();
    return curl;
}

} // namespace qvn
