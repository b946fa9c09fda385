/*
 * Sends one HTTP request through libcurl and returns its status and body. The function that
 * liveFeedbackTransport() hands out moves the request into a coroutine, which runs the blocking
 * perform() off the main thread and resumes with its response. Each transfer has its own handle
 * and header list, freed on return and on a throw alike. An error code from libcurl becomes a
 * TransportError with libcurl's text.
 */
#include "QVNCore/Services/LiveFeedbackTransport.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Services/CurlLibrary.hpp"

#include <memory>

namespace qvn {
namespace {

constexpr long kMostRedirects = 5;
constexpr const char* kProtocols = "http,https";

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// May run many times for one body, so it appends. libcurl treats a result other than the offered
// size as a write error and ends the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

void check(const CurlLibrary& curl, CURLcode code) {
    if (code != CURLE_OK) throw TransportError(curl.easyStrerror(code));
}

void appendLine(const CurlLibrary& curl, HeaderList& list, const std::string& line) {
    curl_slist* extended = curl.slistAppend(list.get(), line.c_str());
    // A failed append leaves the old list untouched, and `list` still owns it, so the throw frees
    // it.
    if (extended == nullptr) throw TransportError("Out of memory");
    static_cast<void>(list.release()); // the returned head owns the old list
    list.reset(extended);
}

HeaderList headerList(const CurlLibrary& curl, const HTTPRequest& request) {
    HeaderList list(nullptr, curl.slistFreeAll);
    for (const auto& [name, value] : request.headers) appendLine(curl, list, name + ": " + value);
    // Sent as given: no "Expect: 100-continue" round before the body.
    appendLine(curl, list, "Expect:");
    return list;
}

// Blocks the calling thread for at most the request's time-out.
HTTPResponse perform(const HTTPRequest& request) {
    const CurlLibrary& curl = CurlLibrary::get();
    const Easy easy(curl.easyInit(), curl.easyCleanup);
    if (!easy) throw TransportError("Could not start a transfer");
    CURL* handle = easy.get();
    // libcurl keeps pointers to the header list and the body, not copies, so both must live until
    // easyPerform() returns.
    const HeaderList headers = headerList(curl, request);
    const auto set = [&](CURLoption option, auto value) { check(curl, curl.easySetopt(handle, option, value)); };
    HTTPResponse response;
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, kProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMostRedirects);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_NOSIGNAL, 1L);
    // Loopback never goes through a proxy that the environment names.
    set(CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // A plain POST, so that a redirect is followed the way browsers do.
    if (request.method != "POST") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    set(CURLOPT_POSTFIELDS, request.body.data());
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_WRITEFUNCTION, &collect);
    set(CURLOPT_WRITEDATA, &response.body);
    // Only a failed transfer throws. An HTTP error such as 404 comes back as an ordinary response,
    // since CURLOPT_FAILONERROR is not set.
    check(curl, curl.easyPerform(handle));
    long status = 0;
    check(curl, curl.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &status));
    // libcurl gives 0 when no response code was received; the response then keeps its default
    // status.
    if (status != 0) response.status = static_cast<int>(status);
    return response;
}

// Taking `request` by value keeps it in the coroutine's frame, so the reference the lambda
// captures stays valid while the worker runs.
Task<HTTPResponse> send(Executor& executor, HTTPRequest request) {
    co_return co_await offMain(executor, [&request] { return perform(request); });
}

} // namespace

FeedbackTransport liveFeedbackTransport(Executor& executor) {
    return [&executor](HTTPRequest request) { return send(executor, std::move(request)); };
}

} // namespace qvn
