
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/loading/curl_library.h"
#include "base/loading/on_demand_library.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

TEST(OnDemandLibrary, ResolvesAFunctionThatThenRuns) {
    const qv::OnDemandLibrary libm("the maths library", "libm.so.6");
    const auto hypotenuse = libm.resolve<double (*)(double, double)>("hypot");
    EXPECT_DOUBLE_EQ(hypotenuse(3, 4), 5);
}

// Both failures name the library as the caller knows it, what was missing and the loader's reason,
// so a command that needs an absent engine says which one.
TEST(OnDemandLibrary, FailuresNameTheLibraryAndTheLoadersReason) {
    try {
        qv::OnDemandLibrary("Frobnicator", "libqv-no-such-library.so.9");
        ADD_FAILURE() << "an absent library opened";
    } catch (const qv::LibraryLoadError& error) {
        EXPECT_THAT(error.what(), AllOf(StartsWith("Frobnicator (libqv-no-such-library.so.9) could not be loaded: "),
                                        HasSubstr("No such file")));
    }
    const qv::OnDemandLibrary libm("the maths library", "libm.so.6");
    try {
        libm.resolve<void (*)()>("qv_no_such_function");
        ADD_FAILURE() << "an absent function resolved";
    } catch (const qv::LibraryLoadError& error) {
        EXPECT_THAT(error.what(), AllOf(StartsWith("the maths library has no function qv_no_such_function: "),
                                        HasSubstr("undefined symbol")));
    }
}

// The table is whole and the library set up: a handle made and a URL taken apart through it.
TEST(CurlLibrary, LoadsWithEveryFunctionThisProgramCalls) {
    const qv::CurlLibrary& curl = qv::curlLibrary();
    EXPECT_EQ(&curl, &qv::curlLibrary());
    CURL* handle = curl.easyInit();
    ASSERT_NE(handle, nullptr);
    curl.easyCleanup(handle);
    CURLU* url = curl.url();
    ASSERT_EQ(curl.urlSet(url, CURLUPART_URL, "https://example.test:8443/a/b?c=d", 0), CURLUE_OK);
    char* host = nullptr;
    ASSERT_EQ(curl.urlGet(url, CURLUPART_HOST, &host, 0), CURLUE_OK);
    EXPECT_STREQ(host, "example.test");
    curl.free(host);
    curl.urlCleanup(url);
    EXPECT_STREQ(curl.easyStrerror(CURLE_OK), "No error");
}

}  // namespace
