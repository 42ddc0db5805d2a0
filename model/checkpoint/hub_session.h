#pragma once
// The HTTP side of checkpoint downloads, over libcurl: plain GET requests to the model hub
// with TLS verification, redirects followed only to https, connect and low-speed timeouts,
// and cancellation through a stop token. The hub's base address is a setting: an https
// origin, or plain http on a loopback address (a test hub).

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace qv::model {

// The errors of a checkpoint download that it raises itself. Those of domain
// "HubCheckpointManager" carry code 1 (the listing) or 2 (a file).
class HubCheckpointError : public std::runtime_error {
  public:
    enum class Kind {
        manifestFetchFailed,  // code 1
        fileDownloadFailed,   // code 2
        badURL,
        transport,          // the connection failed, timed out or was redirected to plain http
        unsafeListing,      // a listed path or object id would leave the repository folder
        unsafeCache,        // a cache folder is a symbolic link or not a folder
        fileMismatch,       // a body's size or SHA-256 differs from the listing's
        downloadInProgress  // another download of the precision holds the repository
    };
    HubCheckpointError(Kind kind, const std::string& message);

    static constexpr const char* kDomain = "HubCheckpointManager";
    // 1 or 2 for the two cases of the domain, else 0.
    int code() const;
    Kind kind;
};

// Thrown when the caller's stop token ends a download.
class CheckpointDownloadCancelled : public std::runtime_error {
  public:
    CheckpointDownloadCancelled() : std::runtime_error("Checkpoint download cancelled.") {}
};

struct HubSessionSettings {
    // The public hub; a test hub is "http://127.0.0.1:<port>".
    std::string baseURL = "https://huggingface.co";
    std::chrono::seconds connectTimeout{30};
    // A transfer slower than this many bytes a second for lowSpeedTime is given up.
    long lowSpeedLimit = 1024;
    std::chrono::seconds lowSpeedTime{60};
};

class HubSession {
  public:
    // Throws HubCheckpointError::badURL unless the base is an https origin or an http
    // origin on a loopback address.
    explicit HubSession(HubSessionSettings settings = {});

    const std::string& baseURL() const { return settings_.baseURL; }

    struct Response {
        long status = 0;
        std::string body;
    };
    // The whole answer, at most `maxBytes` of body (more is a transport error).
    Response fetch(const std::string& url, std::size_t maxBytes, std::stop_token stop) const;
    // Streams the body of a 2xx answer into `onBody`, in order; other answers' bodies are
    // dropped. Returns the final status. An exception from `onBody` ends the transfer and
    // is rethrown; a triggered stop token raises CheckpointDownloadCancelled.
    long stream(const std::string& url, const std::function<void(const char*, std::size_t)>& onBody,
                std::stop_token stop) const;

    // A valid absolute URL, or HubCheckpointError::badURL.
    static void checkURL(const std::string& url);

    struct Transfer;

  private:
    long perform(const std::string& url, Transfer& transfer) const;

    HubSessionSettings settings_;
    bool plainHTTPAllowed_ = false;
};

}  // namespace qv::model
