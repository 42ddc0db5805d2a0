// Where a development studio finds its checkout: the variable, the build's checkout, then a
// bounded search up from the current folder and the executable's.

#include <gtest/gtest.h>

#include "app/services/checkout_folders.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;

// Makes a folder that counts as a checkout by creating the marker path inside it; the default
// marker is benchmarks/fixtures.
fs::path makeCheckout(const fs::path& folder, const char* marker = "benchmarks/fixtures") {
    fs::create_directories(folder / marker);
    return folder;
}

TEST(CheckoutFolders, TheFirstHintThatNamesACheckoutWins) {
    ScratchFolder scratch;
    const fs::path variableCheckout = makeCheckout(scratch / "variable", "integrations/figma-plugin");
    const fs::path buildCheckout = makeCheckout(scratch / "build");
    const fs::path plain = scratch / "plain";
    fs::create_directories(plain);
    const fs::path searched = makeCheckout(scratch / "searched");
    fs::create_directories(searched / "a" / "b");

    // The fields fill the first three hint fields in order: variable, build checkout, search
    // starts. The resources and data hints stay empty.
    struct Case {
        std::optional<std::string> variable;
        std::optional<fs::path> build;
        std::vector<fs::path> starts;
        std::optional<fs::path> expected;
    };
    // Case 1: the variable beats the build. Case 2: a plain folder in the variable falls to the
    // build. Case 3: an empty variable with no build searches upward, and searched/a/b reaches
    // searched two levels up. Case 4: a build naming a markerless folder plus a search from plain
    // finds nothing.
    const std::vector<Case> cases{
        {variableCheckout.string(), buildCheckout, {}, variableCheckout},
        // A variable naming a folder without either marker falls through to the build's checkout.
        {plain.string(), buildCheckout, {}, buildCheckout},
        {"", std::nullopt, {plain, searched / "a" / "b"}, searched},
        {std::nullopt, plain, {plain}, std::nullopt},
    };
    for (const Case& c : cases) {
        const CheckoutFolders::Hints hints{c.variable, c.build, c.starts, std::nullopt, std::nullopt};
        EXPECT_EQ(CheckoutFolders::resolveRepoRoot(hints), c.expected);
    }
}

TEST(CheckoutFolders, TheSearchTestsAFolderAndSevenAncestorsOnly) {
    ScratchFolder scratch;
    const fs::path checkout = makeCheckout(scratch / "root");
    fs::path deep = checkout;
    // deep is root/d1/…/d8. From d7 the root is the seventh ancestor, so it is found; from d8 it
    // is the eighth, so it is not.
    for (int i = 1; i <= 8; ++i) deep /= "d" + std::to_string(i);
    fs::create_directories(deep);

    const CheckoutFolders::Hints seventh{std::nullopt, std::nullopt, {deep.parent_path()}, std::nullopt, std::nullopt};
    const CheckoutFolders::Hints eighth{std::nullopt, std::nullopt, {deep}, std::nullopt, std::nullopt};
    EXPECT_EQ(CheckoutFolders::resolveRepoRoot(seventh), checkout);
    EXPECT_EQ(CheckoutFolders::resolveRepoRoot(eighth), std::nullopt);
}

TEST(CheckoutFolders, ResourcesComeBeforeTheDataFolderAndTheCheckout) {
    ScratchFolder scratch;
    const fs::path checkout = makeCheckout(scratch / "checkout");
    fs::create_directories(checkout / "integrations" / "figma-plugin");
    const fs::path resources = scratch / "resources";
    const fs::path data = scratch / "data";
    // The resources and data folders are named but not created yet, so only the checkout can
    // answer at first.
    CheckoutFolders::Hints hints{checkout.string(), std::nullopt, {}, resources, data};

    EXPECT_EQ(CheckoutFolders::resolveFixturesDirectory(hints), checkout / "benchmarks" / "fixtures");
    EXPECT_EQ(CheckoutFolders::resolveIntegrationDirectory(hints, "figma-plugin"),
              checkout / "integrations" / "figma-plugin");
    // Once data/fixtures exists, it is chosen over the checkout's fixtures.
    fs::create_directories(data / "fixtures");
    EXPECT_EQ(CheckoutFolders::resolveFixturesDirectory(hints), data / "fixtures");
    // Resources win over both. The integration lookup moves to resources as soon as its folder
    // exists there.
    fs::create_directories(resources / "fixtures");
    fs::create_directories(resources / "integrations" / "figma-plugin");
    EXPECT_EQ(CheckoutFolders::resolveFixturesDirectory(hints), resources / "fixtures");
    EXPECT_EQ(CheckoutFolders::resolveIntegrationDirectory(hints, "figma-plugin"),
              resources / "integrations" / "figma-plugin");
    // An integration that no candidate folder contains resolves to nothing.
    EXPECT_EQ(CheckoutFolders::resolveIntegrationDirectory(hints, "missing"), std::nullopt);
}

}  // namespace
}  // namespace qv::app
