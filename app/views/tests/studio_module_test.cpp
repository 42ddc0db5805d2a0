// The executable finds the studio by one exported name; the module must keep exporting it, with
// the rest of its code hidden.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "cli/studio_module.h"

namespace {

TEST(StudioModule, ExportsTheEntryTheExecutableLooksFor) {
    void* handle = dlopen(QV_STUDIO_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(dlsym(handle, qv::cli::kStudioEntryName), nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN2qv3app16CanvasDispatcher5flushEv"), nullptr);  // qv::app::CanvasDispatcher::flush
    EXPECT_STREQ(std::string(QV_STUDIO_MODULE).substr(std::string(QV_STUDIO_MODULE).rfind('/') + 1).c_str(),
                 qv::cli::kStudioModuleName);
}

}  // namespace
