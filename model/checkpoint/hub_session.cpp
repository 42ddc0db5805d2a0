/*
 * Wraps the on-demand libcurl in two request forms that share one transfer routine: fetch gathers
 * a capped body into memory, and stream hands each piece of a 2xx body to a callback. Both fill a
 * Transfer record that the write and progress callbacks reach through their user pointer. After
 * the request ends, perform reads that record's flags to choose between cancellation, a rethrown
 * callback exception, a transport error and the returned status. The constructor checks the base
 * URL once and records whether this session may use plain http.
 */
#include "model/checkpoint/hub_session.h"

#include <exception>
#include <memory>

#include "base/loading/curl_library.h"
#include "base/loading/on_demand_library.h"

namespace qv::model {
namespace {

// Hub answers redirect a few times (to a content host); more is a loop.
constexpr long kMaxRedirects = 10;

// libcurl, which a machine without it cannot load: the download then fails as a transport failure.
const CurlLibrary& curl() {
    // Every libcurl call goes through here, so a missing library surfaces as a transport error
    // from whichever call comes first, including UrlHandle's member initializer.
    try {
        return curlLibrary();
    } catch (const LibraryLoadError& error) {
        throw HubCheckpointError(HubCheckpointError::Kind::transport, error.what());
    }
}

HubCheckpointError badURL() { return {HubCheckpointError::Kind::badURL, "bad URL"}; }

// Owns one parsed-URL handle for a scope; url can be null, which both users test before calling
// urlSet.
struct UrlHandle {
    CURLU* url = curl().url();
    ~UrlHandle() { curl().urlCleanup(url); }
};

// Any part libcurl cannot give, such as an absent query, comes back as "", so callers treat empty
// as missing.
std::string urlPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl().urlGet(url, part, &text, 0) != CURLUE_OK)
        return "";
    std::string out(text);
    curl().free(text);
    return out;
}

// The bracketed and bare IPv6 loopback forms are both listed, along with the IPv4 loopback and
// "localhost"; every other host keeps https required.
bool isLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "[::1]" || host == "::1" || host == "localhost";
}

}  // namespace

// What one transfer shares with libcurl's callbacks.
struct HubSession::Transfer {
    CURL* curl = nullptr;
    std::stop_token stop;
    const std::function<void(const char*, std::size_t)>* onBody = nullptr;
    std::string* collected = nullptr;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
    bool cancelled = false;
    std::exception_ptr failure;
};

namespace {

using Transfer = HubSession::Transfer;

// Write callback for both modes. Returning fewer bytes than given makes libcurl abort the transfer
// with a write error, and perform then reports the cause from the flags set here.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (t.stop.stop_requested()) {
        t.cancelled = true;
        return 0;
    }
    // The status is fetched on every piece but is only consulted when streaming; fetch keeps the
    // body whatever the status.
    long status = 0;
    curl().easyGetinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    if (t.collected) {
        // Example: with maxBytes 1000 and 900 bytes already collected, a 200-byte piece makes 1100
        // > 1000, so the transfer is aborted rather than truncated to fit.
        if (t.collected->size() + bytes > t.maxBytes) {
            t.tooLarge = true;
            return 0;
        }
        t.collected->append(data, bytes);
        return bytes;
    }
    if (status < 200 || status > 299)
        return bytes;  // an error answer's body is of no use
    // The exception cannot cross libcurl's C frames, so it is parked in failure and rethrown by
    // perform after easyPerform returns.
    try {
        (*t.onBody)(data, bytes);
    } catch (...) {
        t.failure = std::current_exception();
        return 0;
    }
    return bytes;
}

// A nonzero return aborts the transfer. This lets a stop request end a stalled transfer that
// delivers no body, which receive alone would only notice when data arrives.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.stop.stop_requested()) {
        t.cancelled = true;
        return 1;
    }
    return 0;
}

}  // namespace

HubCheckpointError::HubCheckpointError(Kind kind, const std::string& message)
    : std::runtime_error(message), kind(kind) {}

// Only the two domain kinds map to nonzero codes; every other kind, badURL and transport included,
// reports 0.
int HubCheckpointError::code() const {
    if (kind == Kind::manifestFetchFailed)
        return 1;
    if (kind == Kind::fileDownloadFailed)
        return 2;
    return 0;
}

void HubSession::checkURL(const std::string& url) {
    UrlHandle handle;
    if (!handle.url || curl().urlSet(handle.url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw badURL();
}

// A base ending in "/" is refused even though its path "/" passes the path test; a base with any
// longer path or with a query is refused as well.
HubSession::HubSession(HubSessionSettings settings) : settings_(std::move(settings)) {
    UrlHandle handle;
    if (!handle.url || curl().urlSet(handle.url, CURLUPART_URL, settings_.baseURL.c_str(), 0) != CURLUE_OK)
        throw badURL();
    const std::string scheme = urlPart(handle.url, CURLUPART_SCHEME);
    const std::string path = urlPart(handle.url, CURLUPART_PATH);
    if (!urlPart(handle.url, CURLUPART_QUERY).empty() || (path != "/" && !path.empty()) ||
        settings_.baseURL.back() == '/')
        throw badURL();
    // Plain http is allowed only for a loopback host; any other scheme than https is refused
    // below.
    plainHTTPAllowed_ = scheme == "http" && isLoopbackHost(urlPart(handle.url, CURLUPART_HOST));
    if (scheme != "https" && !plainHTTPAllowed_)
        throw badURL();
}

long HubSession::perform(const std::string& url, Transfer& t) const {
    const CurlLibrary& library = curl();
    // The easy handle is cleaned up on every exit, including each throw below.
    std::unique_ptr<CURL, decltype(library.easyCleanup)> handle(library.easyInit(), library.easyCleanup);
    if (!handle)
        throw HubCheckpointError(HubCheckpointError::Kind::transport, "Cannot start an HTTP request");
    // receive reads the response code through this pointer, so it must be set before easyPerform
    // can run any callback.
    t.curl = handle.get();
    library.easySetopt(t.curl, CURLOPT_URL, url.c_str());
    library.easySetopt(t.curl, CURLOPT_NOSIGNAL, 1L);
    library.easySetopt(t.curl, CURLOPT_PROTOCOLS_STR, plainHTTPAllowed_ ? "http,https" : "https");
    // Redirects are limited to https in every case, so even a loopback http hub cannot send a
    // request on to plain http.
    library.easySetopt(t.curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    library.easySetopt(t.curl, CURLOPT_FOLLOWLOCATION, 1L);
    library.easySetopt(t.curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    library.easySetopt(t.curl, CURLOPT_SSL_VERIFYPEER, 1L);
    library.easySetopt(t.curl, CURLOPT_SSL_VERIFYHOST, 2L);
    library.easySetopt(t.curl, CURLOPT_CONNECTTIMEOUT, long(settings_.connectTimeout.count()));
    library.easySetopt(t.curl, CURLOPT_LOW_SPEED_LIMIT, settings_.lowSpeedLimit);
    library.easySetopt(t.curl, CURLOPT_LOW_SPEED_TIME, long(settings_.lowSpeedTime.count()));
    library.easySetopt(t.curl, CURLOPT_WRITEFUNCTION, receive);
    library.easySetopt(t.curl, CURLOPT_WRITEDATA, &t);
    library.easySetopt(t.curl, CURLOPT_NOPROGRESS, 0L);
    library.easySetopt(t.curl, CURLOPT_XFERINFOFUNCTION, progress);
    library.easySetopt(t.curl, CURLOPT_XFERINFODATA, &t);
    const CURLcode result = library.easyPerform(t.curl);
    // Cancellation and a callback exception both also make easyPerform fail, so these flags are
    // checked before the result code so that the caller sees the real cause.
    if (t.cancelled)
        throw CheckpointDownloadCancelled();
    if (t.failure)
        std::rethrow_exception(t.failure);
    if (result != CURLE_OK)
        throw HubCheckpointError(HubCheckpointError::Kind::transport,
                                 "Request to " + url + " failed: " +
                                     (t.tooLarge ? std::string("the answer is too large") : library.easyStrerror(result)));
    // A non-2xx status is not an error here; it is returned and the caller decides.
    long status = 0;
    curl().easyGetinfo(t.curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

HubSession::Response HubSession::fetch(const std::string& url, std::size_t maxBytes, std::stop_token stop) const {
    Response response;
    Transfer t;
    // onBody stays null; receive takes the collecting branch because collected is set.
    t.stop = std::move(stop);
    t.collected = &response.body;
    t.maxBytes = maxBytes;
    response.status = perform(url, t);
    return response;
}

long HubSession::stream(const std::string& url, const std::function<void(const char*, std::size_t)>& onBody,
                        std::stop_token stop) const {
    Transfer t;
    t.stop = std::move(stop);
    t.onBody = &onBody;
    return perform(url, t);
}

}  // namespace qv::model
