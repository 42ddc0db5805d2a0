/*
 * Checks how locateResourceBundle finds the resource bundle from an executable's path. It first
 * looks for a quorvel-resources folder beside the executable, returning the model_registry.json
 * inside it when present and the folder itself otherwise. Failing that, it looks for
 * share/quorvel/model_registry.json under the executable folder's parent. A link to the executable
 * is resolved before this search. Each table case builds its own files in a fresh scratch folder.
 */
#include "cli/resource_location.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using qv::CLIActions::locateResourceBundle;

TEST(ResourceLocation, SearchesBesideTheExecutableThenTheInstalledShareFolder) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // relative to the scratch folder; a trailing "/" makes a folder
        const char* executable;
        // nullopt means the search must find nothing.
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"beside the executable",
         {"bin/quorvel-resources/model_registry.json"},
         "bin/quorvel",
         "bin/quorvel-resources/model_registry.json"},
        {"folder without the registry still counts",
         {"bin/quorvel-resources/"},
         "bin/quorvel",
         "bin/quorvel-resources"},
        {"installed prefix",
         {"share/quorvel/model_registry.json"},
         "bin/quorvel",
         "share/quorvel/model_registry.json"},
        {"the folder beside the executable wins over the installed one",
         {"share/quorvel/model_registry.json", "bin/quorvel-resources/"},
         "bin/quorvel",
         "bin/quorvel-resources"},
        {"nothing there", {"bin/other/", "share/other/"}, "bin/quorvel", std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh folder per case keeps one case's files from being found in the next.
        ScratchFolder scratch;
        for (const std::string& file : c.files) {
            if (file.back() == '/') {
                fs::create_directories(scratch / file);
            } else {
                scratch.write(file, "{}");
            }
        }
        // The executable is written as an empty file so that its path exists on disk.
        scratch.write(c.executable, "");
        const auto found = locateResourceBundle(scratch / c.executable);
        if (c.expected) {
            ASSERT_TRUE(found) << c.name;
            // Compared with the canonical scratch path, because the result is a resolved path and
            // the scratch folder may itself lie behind a link.
            EXPECT_EQ(*found, fs::canonical(scratch.path()) / *c.expected) << c.name;
        } else {
            EXPECT_EQ(found, std::nullopt) << c.name;
        }
    }
}

TEST(ResourceLocation, ResolvesALinkToTheRealExecutableFirst) {
    ScratchFolder scratch;
    scratch.write("app/bin/quorvel", "");
    scratch.write("app/bin/quorvel-resources/model_registry.json", "{}");
    fs::create_directories(scratch / "links");
    // The link sits in a folder with no resources next to it, so the bundle is found only if the
    // link is followed to app/bin first.
    fs::create_symlink(scratch / "app/bin/quorvel", scratch / "links/quorvel");
    EXPECT_EQ(locateResourceBundle(scratch / "links/quorvel"),
              fs::canonical(scratch / "app/bin/quorvel-resources/model_registry.json"));
}

}  // namespace
