// The Integrations pane with the real engine's bridge running: its bound port, the token button
// and the MCP command for this machine's executable, captured from the X server.

#include <QLabel>

#include "app/views/inspector/inspector_style.h"
#include "app/views/settings/mcp_client_config.h"
#include "app/views/settings/tests/engine_settings_fixture.h"
#include "app/views/testing/x_screen_capture.h"

namespace qv::app::settings::testing {
namespace {

using namespace std::chrono_literals;
using namespace qv::app::testing;

using IntegrationsScreenTest = EngineSettingsTest;

TEST_F(IntegrationsScreenTest, TheRunningBridgeShowsItsPortAndToken) {
    // Startup launches the real bridge; the test waits up to 30 seconds for a bound port before
    // looking at the pane.
    vm->startup();
    ASSERT_TRUE(waitFor([&] { return vm->nativeBackend().bridgePort().has_value(); }, 30s));
    showTab(SettingsTab::integrations);
    const QString port = QString::number(*vm->nativeBackend().bridgePort());
    // The shown port must be the one the backend actually bound.
    EXPECT_NE(labelStartingWith(QStringLiteral("Listening locally on 127.0.0.1:") + port), nullptr);
    QAbstractButton* token = button(QStringLiteral("Copy Bridge Token"));
    ASSERT_NE(token, nullptr);
    // The MCP command line names the executable resolved from the system candidates.
    EXPECT_NE(labelStartingWith(QString::fromStdString(claudeMCPAddCommand(resolvedMCPBinaryPath()))), nullptr);

    // The capture comes from the X server and is saved as an artifact. The copy JSON button's
    // window rectangle must hold some pixel within 48 of the accent colour.
    const QImage shot = captureWindow(window.get());
    saveArtifact(shot, "settings-integrations.png");
    QAbstractButton* copyJSON = button(QStringLiteral("Copy mcpServers JSON"));
    ASSERT_NE(copyJSON, nullptr);
    EXPECT_TRUE(anyPixelNear(shot, rectInWindow(copyJSON), inspector::toneColor(inspector::Tone::accent), 48))
        << "the prominent copy button is filled with the accent colour; its centre: "
        << QColor(shot.pixel(rectInWindow(copyJSON).center())).name().toStdString() << ", the accent: "
        << inspector::toneColor(inspector::Tone::accent).name().toStdString();
    // No label may contain the live bridge token.
    for (QLabel* label : window->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains(QString::fromStdString(vm->nativeBackend().bridgeToken())))
            << "the token is shown: " << label->text().toStdString();
}

}  // namespace
}  // namespace qv::app::settings::testing
