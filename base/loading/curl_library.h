#pragma once
// libcurl, opened the first time a transfer starts: only the checkpoint download and the
// loopback client of a running bridge speak HTTP, and loading libcurl brings OpenSSL, GnuTLS and
// a dozen protocol libraries with it, which a trace or an inspection never needs.

#include <curl/curl.h>

namespace qv {

// The libcurl functions this program calls, one member each, named as libcurl names them less
// the curl_ prefix.
struct CurlLibrary {
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_url) url;
    decltype(&curl_url_cleanup) urlCleanup;
    decltype(&curl_url_get) urlGet;
    decltype(&curl_url_set) urlSet;
    decltype(&curl_free) free;
};

// libcurl with its process-wide set-up done, loaded on the first call from any thread; throws
// LibraryLoadError (base/loading/on_demand_library.h) when it cannot be loaded.
const CurlLibrary& curlLibrary();

}  // namespace qv
