/*
 * Sends one HTTP request through libcurl, which is loaded on demand, and collects the whole answer
 * in memory. send builds an easy handle and a header list, and both are freed by deleters that
 * reach libcurl through curlLibrary(). receive appends each chunk to one Transfer until its byte
 * cap is reached, while progress polls the same Transfer's stop token. After the transfer, a
 * cancellation is reported first, then an oversized answer, then any other libcurl error, so each
 * failure keeps its own message.
 */
#include "services/batch/loopback_http.h"

#include <memory>

#include "base/loading/curl_library.h"
#include "base/loading/on_demand_library.h"
#include "engine/pipeline/native_engine_protocol.h"

namespace qv::LoopbackHTTP {
namespace {

// libcurl, which a machine without it cannot load: no bridge can be reached then.
const CurlLibrary& curl() {
    // A machine without libcurl gets the same TransportError as an unreachable bridge, so callers
    // deal with one kind of error.
    try {
        return curlLibrary();
    } catch (const LibraryLoadError& error) {
        throw TransportError(error.what());
    }
}

struct Transfer {
    std::string body;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    std::stop_token stop;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Returning fewer bytes than offered makes libcurl abort with a write error. tooLarge records
    // the reason, so send reports the size instead of libcurl's generic text. For example, with a
    // cap of 1000 and 900 bytes held, a 200-byte chunk ends the transfer.
    if (transfer.body.size() + bytes > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// libcurl asks about once a second while it waits, so a stop is noticed within that time.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which send turns into
    // NativeRunCancelled.
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curlLibrary().easyCleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curlLibrary().slistFreeAll(list); }
};

}  // namespace

Response send(const Request& request) {
    const CurlLibrary& library = curl();
    std::unique_ptr<CURL, CurlDeleter> transferHandle(library.easyInit());
    if (!transferHandle)
        throw TransportError("Could not start an HTTP transfer.");
    CURL* handle = transferHandle.get();

    Transfer transfer;
    transfer.maxBytes = request.maxResponseBytes;
    transfer.stop = request.stop;

    std::vector<std::string> headerLines = request.headers;
    // Large bodies would otherwise wait a second for a "100 Continue" the bridge never sends.
    if (request.method == "POST")
        headerLines.emplace_back("Expect:");
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const std::string& line : headerLines) {
        curl_slist* grown = library.slistAppend(headers.get(), line.c_str());
        if (!grown)
            throw TransportError("Could not build the request headers.");
        (void)headers.release();  // the append returned the same list, now longer
        headers.reset(grown);
    }
    if (request.method == "POST") {
        library.easySetopt(handle, CURLOPT_POST, 1L);
        // CURLOPT_POSTFIELDS keeps only the pointer, so request.body must stay unchanged until
        // easyPerform returns. The explicit size carries bytes past an embedded NUL.
        library.easySetopt(handle, CURLOPT_POSTFIELDS, request.body.data());
        library.easySetopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    library.easySetopt(handle, CURLOPT_URL, request.url.c_str());
    library.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    library.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty proxy together with "*" for no-proxy keeps variables such as http_proxy from
    // rerouting the request.
    library.easySetopt(handle, CURLOPT_PROXY, "");
    library.easySetopt(handle, CURLOPT_NOPROXY, "*");
    library.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    // A timeout of 0 ms, the Request default, means no time limit to libcurl.
    library.easySetopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    library.easySetopt(handle, CURLOPT_HTTPHEADER, headers.get());
    library.easySetopt(handle, CURLOPT_WRITEFUNCTION, receive);
    library.easySetopt(handle, CURLOPT_WRITEDATA, &transfer);
    // Progress callbacks are off by default; without this line progress never runs and a stop goes
    // unnoticed.
    library.easySetopt(handle, CURLOPT_NOPROGRESS, 0L);
    library.easySetopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
    library.easySetopt(handle, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = library.easyPerform(handle);
    if (code == CURLE_ABORTED_BY_CALLBACK && request.stop.stop_requested())
        throw NativeRunCancelled();
    if (transfer.tooLarge)
        throw TransportError("The bridge's answer is larger than " + std::to_string(transfer.maxBytes) + " bytes.");
    if (code != CURLE_OK)
        throw TransportError(library.easyStrerror(code));

    Response response;
    // Any HTTP status counts as a response here; a 404 or 500 comes back with its body for the
    // caller to judge.
    library.easyGetinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
    return response;
}

}  // namespace qv::LoopbackHTTP
