#pragma once
// The Integrations tab: the local companion bridge (its port, a live test, the token copy and the
// design-tool switch), the MCP server's client command and configuration snippet, and the
// installers and folders of the command-line link, the file-manager action, the design-tool
// plug-in and the launcher extension. The pane holds no state; its MCP texts are computed afresh
// each time it shows them or copies them.

#include <functional>
#include <string>

#include <QWidget>

class QLabel;
class QPushButton;

namespace qv::app {
class StudioViewModel;
}

namespace qv::app::inspector {
class SwitchToggle;
}

namespace qv::app::settings {

class IntegrationsSettingsPane : public QWidget {
    Q_OBJECT

  public:
    // `mcpBinaryPath` finds the executable MCP clients start; empty: the system's candidates.
    explicit IntegrationsSettingsPane(StudioViewModel& viewModel, std::function<std::string()> mcpBinaryPath = {},
                                      QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildBridgeCard();
    QWidget* buildMCPCard();
    QWidget* buildEcosystemCard();
    QWidget* ecosystemRow(const QString& title, const QString& caption, QPushButton* button, QLabel** captionLabel);
    // A row whose Reveal button shows the integration's folder of the resource bundle.
    QWidget* revealRow(const QString& title, const QString& caption, const std::string& folder,
                       const std::string& missingMessage);
    void revealIntegrationFolder(const std::string& name, const std::string& missingMessage);
    void copyText(const std::string& text, const std::string& toast);
    void refresh();

    StudioViewModel& vm_;
    std::function<std::string()> mcpBinaryPath_;
    QLabel* listening_;
    QPushButton* testBridge_;
    QPushButton* copyToken_;
    inspector::SwitchToggle* designTool_;
    QLabel* mcpCommand_;
    QPushButton* installCLI_;
    QLabel* cliCaption_;
    QPushButton* installAction_;
};

}  // namespace qv::app::settings
