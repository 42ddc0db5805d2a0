// The Integrations pane: the bridge card with its test, token copy and design-tool switch, the
// MCP texts it shows and copies, and the installers and folder reveals.

#include <QLabel>
#include <QTest>

#include "app/views/inspector/switch_toggle.h"
#include "app/views/settings/integrations_settings_pane.h"
#include "app/views/settings/mcp_client_config.h"
#include "app/views/settings/tests/settings_fixture.h"

namespace qv::app::settings::testing {
namespace {

// Shows the Integrations tab over the fake services.
class IntegrationsPaneTest : public SettingsTest {
  protected:
    IntegrationsPaneTest() { showTab(SettingsTab::integrations); }
};

TEST_F(IntegrationsPaneTest, TheTokenButtonComesWithTheBridgeAndCopiesASecret) {
    // Before the fake engine reports a bridge, the default port shows and no token button exists.
    // Once it reports one, the label follows the new port and the button appears.
    EXPECT_TRUE(showsText("Listening locally on 127.0.0.1:47821"));
    EXPECT_FALSE(shows("Copy Bridge Token"));

    engine().setBridge(47990, "f3a9c0de-secret-token");
    settle();
    EXPECT_TRUE(showsText("Listening locally on 127.0.0.1:47990"));
    click("Copy Bridge Token");
    // The token goes only to the secret clipboard channel, and no label in the window may contain
    // it.
    EXPECT_EQ(desktop().secretTextCopies, std::vector<std::string>{"f3a9c0de-secret-token"});
    EXPECT_TRUE(desktop().plainTextCopies.empty()) << "the token never goes out as plain text";
    EXPECT_EQ(argumentsOf("showToast"), (std::vector<std::string>{"Copied local bridge token", "success", "none"}));
    for (const std::string& text : labelTexts())
        EXPECT_EQ(text.find("secret-token"), std::string::npos) << "the token is shown: " << text;
}

TEST_F(IntegrationsPaneTest, TestingWithoutAPortWarnsWithoutTheBusyState) {
    // With no bridge port, testing only warns: the button keeps its title and stays enabled. Only
    // the isTestingBridge state switches it to the busy title and disables it.
    vm.forwardCalls = true;
    click("Test Bridge");
    EXPECT_EQ(argumentsOf("showToast"),
              (std::vector<std::string>{"Local bridge offline \u2014 waiting for native engine", "warning", "none"}));
    EXPECT_EQ(button("Test Bridge")->text(), "Test Bridge");
    EXPECT_TRUE(button("Test Bridge")->isEnabled());

    script([](StudioViewState& s) { s.isTestingBridge = true; });
    EXPECT_EQ(button("Test Bridge")->text(), "Testing\u2026");
    EXPECT_FALSE(button("Test Bridge")->isEnabled());
}

TEST_F(IntegrationsPaneTest, TheDesignToolSwitchShowsAndSetsTheLoopback) {
    auto* toggle = named<inspector::SwitchToggle>("Allow Figma Desktop plugin requests");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked()) << "off on a first start";
    QLabel* caption = labelStartingWith("While on, requests that carry the Figma web origin (https://www.figma.com)");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->text().contains("\u201cnull\u201d")) << caption->text().toStdString();
    EXPECT_TRUE(caption->text().contains("always need it")) << caption->text().toStdString();
    EXPECT_TRUE(caption->text().endsWith("Leave this off unless you use the Figma Desktop plugin."));

    // A click asks toggleFigmaLoopback for true, but the check mark then follows the reported
    // figmaLoopbackEnabled both ways.
    click(toggle);
    EXPECT_EQ(argumentsOf("toggleFigmaLoopback"), std::vector<std::string>{"true"});
    script([](StudioViewState& s) { s.figmaLoopbackEnabled = true; });
    EXPECT_TRUE(toggle->isChecked());
    script([](StudioViewState& s) { s.figmaLoopbackEnabled = false; });
    EXPECT_FALSE(toggle->isChecked()) << "a bridge that reports it off turns it off";
}

TEST_F(IntegrationsPaneTest, TheMCPCardShowsAndCopiesTheTextsOfTheFoundExecutable) {
    showTab(SettingsTab::models);
    // The pane is built directly with a resolver that returns a path containing a space and an
    // apostrophe, so both copied texts must quote it.
    IntegrationsSettingsPane pane(vm, [] { return std::string("/opt/it's mine/quorvel"); });
    pane.show();
    settle();
    EXPECT_TRUE(showsText("claude mcp add quorvel -- '/opt/it'\\''s mine/quorvel' mcp"));
    click("Copy mcpServers JSON");
    click("Copy claude mcp add Command");
    // The two copies land in click order, JSON first and then the command; the toast names the
    // last one.
    ASSERT_EQ(desktop().plainTextCopies.size(), 2u);
    EXPECT_EQ(desktop().plainTextCopies[0], mcpServersConfigJSON("/opt/it's mine/quorvel"));
    EXPECT_EQ(desktop().plainTextCopies[1], "claude mcp add quorvel -- '/opt/it'\\''s mine/quorvel' mcp");
    EXPECT_EQ(argumentsOf("showToast"), (std::vector<std::string>{"Copied claude mcp add command", "success", "none"}));
}

TEST_F(IntegrationsPaneTest, TheWindowsPaneNamesTheSystemsExecutable) {
    // Without an injected resolver, the pane names the executable found among the system
    // candidates.
    EXPECT_TRUE(showsText(claudeMCPAddCommand(resolvedMCPBinaryPath())));
}

TEST_F(IntegrationsPaneTest, TheCommandLineRowFollowsTheInstalledLink) {
    EXPECT_TRUE(showsText("Installs the `quorvel` CLI and MCP binary into /usr/local/bin or ~/.local/bin."));
    EXPECT_EQ(button("Install CLI Tool")->text(), "Install CLI Tool");
    // Once installedCLIPath is set, the row shows that path in a fixed-pitch font and the button
    // becomes the reinstall action.
    script([](StudioViewState& s) { s.installedCLIPath = "/usr/local/bin/quorvel"; });
    QLabel* caption = labelStartingWith("Installed at ");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "Installed at /usr/local/bin/quorvel");
    EXPECT_TRUE(QFontInfo(caption->font()).fixedPitch());
    click("Reinstall the command-line tool");
    EXPECT_EQ(calls("installCLIToolFromSettings"), 1u);
}

TEST_F(IntegrationsPaneTest, AFailedInstallSaysWhatTheSystemSaid) {
    vm.forwardCalls = true;
    // Both installers fail here, the link install with a permission error and the file manager
    // action with a read-only error. Each failure becomes a warning toast that carries the reason.
    vm.services().system->linkInstallFailure = "Permission denied";
    click("Install CLI Tool");
    EXPECT_EQ(argumentsOf("showToast"), (std::vector<std::string>{"CLI install failed: Permission denied", "warning", "none"}));
    EXPECT_TRUE(shows("Install CLI Tool")) << "the row keeps its state";

    vm.services().fileManagerAction->installAnswer = ActionInstallResult::failed("Read-only file system");
    click("Install the file manager action");
    EXPECT_EQ(argumentsOf("showToast"),
              (std::vector<std::string>{"Could not install the file manager action: Read-only file system", "warning",
                                        "none"}));
    EXPECT_TRUE(shows("Install the file manager action")) << "not installed, and no longer busy";
}

TEST_F(IntegrationsPaneTest, TheFileManagerActionRowFollowsItsInstallation) {
    // Each install state maps to a title, an accessible name and an enabled flag; busy overrides
    // installed and disables the button.
    struct Case {
        bool installing;
        bool installed;
        const char* title;
        const char* name;
        bool enabled;
    } cases[] = {
        {false, false, "Install", "Install the file manager action", true},
        {false, true, "Reinstall", "Reinstall the file manager action", true},
        {true, true, "Installing\u2026", "Installing the file manager action", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        script([&](StudioViewState& s) {
            s.isInstallingQuickAction = c.installing;
            s.quickActionInstalled = c.installed;
        });
        QAbstractButton* install = button(c.name);
        ASSERT_NE(install, nullptr);
        EXPECT_EQ(install->text(), c.title);
        EXPECT_EQ(install->isEnabled(), c.enabled);
    }
    script([](StudioViewState& s) { s.isInstallingQuickAction = false; });
    click("Reinstall the file manager action");
    EXPECT_EQ(calls("installQuickActionFromSettings"), 1u);
}

TEST_F(IntegrationsPaneTest, RevealsShowTheFolderOrSayItIsMissing) {
    // With no integration directories known, each reveal warns and reveals nothing. After the
    // engine reports the Raycast folder, its reveal opens exactly that path.
    click("Reveal Figma Desktop Plugin in the file manager");
    EXPECT_EQ(argumentsOf("showToast"),
              (std::vector<std::string>{"Figma plugin directory not found in app resources.", "warning", "none"}));
    click("Reveal Raycast Extension in the file manager");
    EXPECT_EQ(argumentsOf("showToast"),
              (std::vector<std::string>{"Raycast extension directory not found in app resources.", "warning", "none"}));
    EXPECT_TRUE(desktop().revealed.empty());

    engine().integrationDirectories["raycast-extension"] = "/srv/checkout/integrations/raycast-extension";
    click("Reveal Raycast Extension in the file manager");
    ASSERT_EQ(desktop().revealed.size(), 1u);
    EXPECT_EQ(desktop().revealed.back(), "/srv/checkout/integrations/raycast-extension");
}

}  // namespace
}  // namespace qv::app::settings::testing
