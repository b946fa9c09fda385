#include "QVNCore/Services/LiveFeedbackTransport.hpp"

#include "QVNCore/Async/OffMain.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace qvn {
namespace {

constexpr long kMostRedirects = 5;
constexpr const char* kProtocols = "http,https";

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

void check(CURLcode code) {
    if (code != CURLE_OK) throw TransportError(curl_easy_strerror(code));
}

void appendLine(HeaderList& list, const std::string& line) {
    curl_slist* extended = curl_slist_append(list.get(), line.c_str());
    if (extended == nullptr) throw TransportError("Out of memory");
    static_cast<void>(list.release()); // the returned head owns the old list
    list.reset(extended);
}

HeaderList headerList(const HTTPRequest& request) {
    HeaderList list(nullptr, &curl_slist_free_all);
    for (const auto& [name, value] : request.headers) appendLine(list, name + ": " + value);
    // Sent as given: no "Expect: 100-continue" round before the body.
    appendLine(list, "Expect:");
    return list;
}

// Blocks the calling thread for at most the request's time-out.
HTTPResponse perform(const HTTPRequest& request) {
    initialiseOnce();
    const Easy easy(curl_easy_init(), &curl_easy_cleanup);
    if (!easy) throw TransportError("Could not start a transfer");
    CURL* handle = easy.get();
    const HeaderList headers = headerList(request);
    HTTPResponse response;
    check(curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str()));
    check(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kProtocols));
    check(curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols));
    check(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L));
    check(curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMostRedirects));
    check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
    check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
    check(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
    // Loopback never goes through a proxy that the environment names.
    check(curl_easy_setopt(handle, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1"));
    check(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count())));
    // A plain POST, so that a redirect is followed the way browsers do.
    if (request.method != "POST") check(curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
    check(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data()));
    check(curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size())));
    check(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()));
    check(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect));
    check(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body));
    check(curl_easy_perform(handle));
    long status = 0;
    check(curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status));
    if (status != 0) response.status = static_cast<int>(status);
    return response;
}

Task<HTTPResponse> send(Executor& executor, HTTPRequest request) {
    co_return co_await offMain(executor, [&request] { return perform(request); });
}

} // namespace

FeedbackTransport liveFeedbackTransport(Executor& executor) {
    return [&executor](HTTPRequest request) { return send(executor, std::move(request)); };
}

} // namespace qvn
