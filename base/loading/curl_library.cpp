#include "base/loading/curl_library.h"

#include "base/loading/on_demand_library.h"

namespace qv {
namespace {

CurlLibrary load() {
    const OnDemandLibrary library("libcurl", QV_CURL_SONAME);
    CurlLibrary curl{
        .easyInit = QV_RESOLVE(library, curl_easy_init),
        .easyCleanup = QV_RESOLVE(library, curl_easy_cleanup),
        .easySetopt = QV_RESOLVE(library, curl_easy_setopt),
        .easyPerform = QV_RESOLVE(library, curl_easy_perform),
        .easyGetinfo = QV_RESOLVE(library, curl_easy_getinfo),
        .easyStrerror = QV_RESOLVE(library, curl_easy_strerror),
        .slistAppend = QV_RESOLVE(library, curl_slist_append),
        .slistFreeAll = QV_RESOLVE(library, curl_slist_free_all),
        .url = QV_RESOLVE(library, curl_url),
        .urlCleanup = QV_RESOLVE(library, curl_url_cleanup),
        .urlGet = QV_RESOLVE(library, curl_url_get),
        .urlSet = QV_RESOLVE(library, curl_url_set),
        .free = QV_RESOLVE(library, curl_free),
    };
    // Before any handle exists, once for the process: the static below makes the first caller do
    // it while any other waits.
    QV_RESOLVE(library, curl_global_init)(CURL_GLOBAL_DEFAULT);
    return curl;
}

}  // namespace

const CurlLibrary& curlLibrary() {
    static const CurlLibrary curl = load();
    return curl;
}

}  // namespace qv
