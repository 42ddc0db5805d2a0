/*
 * Builds the Integrations tab as three stacked cards and keeps their texts in step with the view
 * model. The constructor supplies a default MCP path finder when none is given, builds the bridge,
 * MCP and ecosystem cards, then connects the view model's changed signal to refresh and calls
 * refresh once. refresh also runs each time the pane is shown. The buttons act through the view
 * model's desktop and backend services. The MCP copy buttons rebuild their text from the path
 * finder when clicked, and copies and missing folders are reported with a toast.
 */
#include "app/views/settings/integrations_settings_pane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/switch_toggle.h"
#include "app/views/settings/mcp_client_config.h"
#include "app/views/settings/settings_card.h"
#include "app/views/settings/settings_rows.h"
#include "services/bridge/access_rule.h"

namespace qv::app::settings {
namespace {

using inspector::ButtonStyle;
using inspector::ControlSize;
using inspector::SwitchToggle;
using inspector::TextStyle;
using inspector::Tone;

// Inner margin of the command preview, so the text clears the edge of its rounded wash.
constexpr int kCommandPreviewPadding = 6;

// Fills %1 with kDesignToolOrigin, read as Latin-1, so the caption names the exact origin the
// switch exempts.
QString designToolCaption() {
    return QStringLiteral(
               "While on, requests that carry the Figma web origin (%1) may call the bridge on 127.0.0.1 without "
               "the bridge token; requests with an Origin of \u201cnull\u201d, which any sandboxed page can send, "
               "always need it. Leave this off unless you use the Figma Desktop plugin.")
        .arg(QString::fromLatin1(kDesignToolOrigin));
}

// The command as it will be pasted, on a faint rounded wash, selectable.
class CommandPreview : public QLabel {
  public:
    // Plain text format shows the command's characters literally instead of reading them as rich
    // text. Mouse selection lets the user copy part of it by hand.
    CommandPreview() {
        setFont(inspector::textFont(TextStyle::caption2, QFont::Normal, true));
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setWordWrap(true);
        setMargin(kCommandPreviewPadding);
        inspector::setTone(this, Tone::secondary);
    }

  protected:
    // The wash is painted first and the label's own painting follows, so the text lands on top of
    // the fill and is not covered by it.
    void paintEvent(QPaintEvent* event) override {
        QColor wash = inspector::toneColor(Tone::quaternary);
        wash.setAlphaF(0.4f);
        inspector::paintRoundedFill(this, wash);
        QLabel::paintEvent(event);
    }
};

}  // namespace

IntegrationsSettingsPane::IntegrationsSettingsPane(StudioViewModel& viewModel,
                                                   std::function<std::string()> mcpBinaryPath, QWidget* parent)
    : QWidget(parent), vm_(viewModel), mcpBinaryPath_(std::move(mcpBinaryPath)) {
    // An empty function means the caller gave none; the system's candidate lookup takes its place,
    // so every later call of mcpBinaryPath_ has a target.
    if (!mcpBinaryPath_)
        mcpBinaryPath_ = [] { return resolvedMCPBinaryPath(); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(buildBridgeCard());
    column->addWidget(buildMCPCard());
    column->addWidget(buildEcosystemCard());
    column->addStretch(1);
    // Connected before the first refresh, so no change from the view model is missed after the
    // initial fill.
    connect(&vm_, &StudioViewModel::changed, this, &IntegrationsSettingsPane::refresh);
    refresh();
}

QWidget* IntegrationsSettingsPane::buildBridgeCard() {
    auto* card = new SettingsCard;
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    // makeTitledCaption stores its caption label in listening_, so the font below can only be set
    // after this call.
    top->addWidget(makeTitledCaption(QStringLiteral("Local Companion Bridge"), {}, &listening_), 1);
    listening_->setFont(inspector::textFont(TextStyle::caption, QFont::Normal, true));
    testBridge_ = inspector::makeButton(QStringLiteral("Test Bridge"), {}, ControlSize::small);
    copyToken_ = inspector::makeButton(QStringLiteral("Copy Bridge Token"), {}, ControlSize::small);
    top->addWidget(testBridge_);
    top->addWidget(copyToken_);
    card->column()->addLayout(top);
    connect(testBridge_, &QPushButton::clicked, this, [this] { vm_.testLocalBridge(); });
    connect(copyToken_, &QPushButton::clicked, this, [this] {
        // The token goes to the clipboard marked as a secret and is never shown.
        vm_.desktop().copySecretText(vm_.nativeBackend().bridgeToken());
        vm_.showToast("Copied local bridge token", ToastStyle::success);
    });

    auto* switchBlock = new QVBoxLayout;
    switchBlock->setSpacing(4);
    const QString switchText = QStringLiteral("Allow Figma Desktop plugin requests");
    designTool_ = new SwitchToggle(switchText);
    switchBlock->addWidget(makeSwitchRow(switchText, TextStyle::subheadline, designTool_));
    QLabel* caption = inspector::makeLabel(designToolCaption(), TextStyle::caption, Tone::secondary);
    caption->setWordWrap(true);
    switchBlock->addWidget(caption);
    card->column()->addLayout(switchBlock);
    // clicked fires only on user action, not on the setChecked in refresh, so refreshing cannot
    // loop back into toggleFigmaLoopback; the refresh afterwards resyncs the switch with what the
    // view model actually holds.
    connect(designTool_, &QCheckBox::clicked, this, [this](bool on) {
        vm_.toggleFigmaLoopback(on);
        refresh();
    });
    return card;
}

QWidget* IntegrationsSettingsPane::buildMCPCard() {
    auto* card = new SettingsCard(8);
    QVBoxLayout* column = card->column();
    column->addWidget(inspector::makeLabel(QStringLiteral("MCP Server (Claude Code / Cursor / Codex)"),
                                           TextStyle::subheadline, Tone::primary, QFont::DemiBold));
    QLabel* description = inspector::makeLabel(
        QStringLiteral("Expose 6 offline stdio tools (`vectorize_image`, `vectorize_batch`, `inspect_svg`, "
                       "`preflight_fabrication`, `export_code_component`, `list_presets`) over stdin/stdout."),
        TextStyle::caption, Tone::secondary);
    description->setWordWrap(true);
    column->addWidget(description);
    // Starts empty; refresh fills it with the same command the Copy button produces.
    mcpCommand_ = new CommandPreview;
    mcpCommand_->setAccessibleName(QStringLiteral("claude mcp add command"));
    column->addWidget(mcpCommand_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* copyJSON = inspector::makeButton(QStringLiteral("Copy mcpServers JSON"), QStringLiteral("doc.on.doc"),
                                           ControlSize::small, ButtonStyle::prominent);
    auto* copyCommand = inspector::makeButton(QStringLiteral("Copy claude mcp add Command"), QStringLiteral("terminal"),
                                              ControlSize::small);
    buttons->addWidget(copyJSON);
    buttons->addWidget(copyCommand);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Both texts are built from mcpBinaryPath_() at click time, so they name the executable as it
    // resolves now rather than when the pane was built.
    connect(copyJSON, &QPushButton::clicked, this,
            [this] { copyText(mcpServersConfigJSON(mcpBinaryPath_()), "Copied mcpServers JSON"); });
    connect(copyCommand, &QPushButton::clicked, this,
            [this] { copyText(claudeMCPAddCommand(mcpBinaryPath_()), "Copied claude mcp add command"); });
    return card;
}

// captionLabel may be nullptr; when given, it receives the caption label so refresh can rewrite it
// later, as with cliCaption_.
QWidget* IntegrationsSettingsPane::ecosystemRow(const QString& title, const QString& caption, QPushButton* button,
                                                QLabel** captionLabel) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeTitledCaption(title, caption, captionLabel, QFont::Medium), 1);
    layout->addWidget(button);
    return row;
}

QWidget* IntegrationsSettingsPane::buildEcosystemCard() {
    auto* card = new SettingsCard;
    QVBoxLayout* column = card->column();
    column->addWidget(inspector::makeLabel(QStringLiteral("Ecosystem Integrations"), TextStyle::subheadline,
                                           Tone::primary, QFont::DemiBold));

    // Created without text; refresh chooses Install or Reinstall from the installed path.
    installCLI_ = inspector::makeButton({}, {}, ControlSize::small);
    column->addWidget(ecosystemRow(QStringLiteral("Command-Line Tool (quorvel)"), {}, installCLI_, &cliCaption_));
    connect(installCLI_, &QPushButton::clicked, this, [this] { vm_.installCLIToolFromSettings(); });
    column->addWidget(inspector::makeDivider());

    installAction_ = inspector::makeButton({}, {}, ControlSize::small);
    column->addWidget(ecosystemRow(
        QStringLiteral("File Manager Action"),
        QStringLiteral("Right-click images \u2192 Scripts in GNOME Files, or \u2192 Actions in KDE\u2019s file "
                       "managers \u2192 Trace to SVG with Quorvel."),
        installAction_, nullptr));
    connect(installAction_, &QPushButton::clicked, this, [this] { vm_.installQuickActionFromSettings(); });
    column->addWidget(inspector::makeDivider());

    column->addWidget(revealRow(QStringLiteral("Figma Desktop Plugin"),
                                QStringLiteral("Figma \u2192 Plugins \u2192 Development \u2192 Import manifest.json"),
                                "figma-plugin", "Figma plugin directory not found in app resources."));
    column->addWidget(inspector::makeDivider());
    column->addWidget(revealRow(QStringLiteral("Raycast Extension"),
                                QStringLiteral("Run npm install && npm run dev inside raycast-extension"),
                                "raycast-extension", "Raycast extension directory not found in app resources."));
    return card;
}

// folder and missingMessage are captured by value, so the button keeps working after the caller's
// strings are gone.
QWidget* IntegrationsSettingsPane::revealRow(const QString& title, const QString& caption, const std::string& folder,
                                             const std::string& missingMessage) {
    auto* reveal = inspector::makeButton(QStringLiteral("Reveal"), {}, ControlSize::small);
    reveal->setAccessibleName(QStringLiteral("Reveal ") + title + QStringLiteral(" in the file manager"));
    connect(reveal, &QPushButton::clicked, this,
            [this, folder, missingMessage] { revealIntegrationFolder(folder, missingMessage); });
    return ecosystemRow(title, caption, reveal, nullptr);
}

// When the backend resolves no directory for the name, the row's own message is shown as a warning
// toast instead of opening anything.
void IntegrationsSettingsPane::revealIntegrationFolder(const std::string& name, const std::string& missingMessage) {
    if (const auto folder = vm_.nativeBackend().resolveIntegrationDirectory(name))
        vm_.desktop().revealInFileManager(*folder);
    else
        vm_.showToast(missingMessage, ToastStyle::warning);
}

// Copies as plain text, unlike the bridge token, which goes through copySecretText.
void IntegrationsSettingsPane::copyText(const std::string& text, const std::string& toast) {
    vm_.desktop().copyPlainText(text);
    vm_.showToast(toast, ToastStyle::success);
}

void IntegrationsSettingsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The executable may have been installed or removed since the pane was last shown.
    refresh();
}

// Rewrites every text from the view model and backend; it runs on construction, on each changed
// signal, after the design-tool switch and on every show.
void IntegrationsSettingsPane::refresh() {
    StudioEngineBackend& engine = vm_.nativeBackend();
    // When the backend reports no port, the preferred port is shown instead.
    listening_->setText(QStringLiteral("Listening locally on 127.0.0.1:") +
                        QString::number(engine.bridgePort().value_or(StudioEngineBackend::kPreferredBridgePort)));
    const bool testing = vm_.isTestingBridge();
    testBridge_->setText(testing ? QStringLiteral("Testing\u2026") : QStringLiteral("Test Bridge"));
    // The accessible name stays "Test Bridge" while the visible text reads "Testing…", so screen
    // readers keep a stable name.
    testBridge_->setAccessibleName(QStringLiteral("Test Bridge"));
    testBridge_->setEnabled(!testing);
    // The copy button appears only when the backend holds a non-empty token.
    copyToken_->setVisible(!engine.bridgeToken().empty());
    designTool_->setChecked(vm_.figmaLoopbackEnabled());
    mcpCommand_->setText(QString::fromStdString(claudeMCPAddCommand(mcpBinaryPath_())));

    const std::optional<std::string>& cli = vm_.installedCLIPath();
    installCLI_->setText(cli ? QStringLiteral("Reinstall") : QStringLiteral("Install CLI Tool"));
    installCLI_->setAccessibleName(cli ? QStringLiteral("Reinstall the command-line tool")
                                       : QStringLiteral("Install CLI Tool"));
    cliCaption_->setText(cli ? QStringLiteral("Installed at ") + QString::fromStdString(*cli)
                             : QStringLiteral("Installs the `quorvel` CLI and MCP binary into /usr/local/bin or "
                                              "~/.local/bin."));
    // When a path is shown, the caption switches to the same font variant as the port line and the
    // command preview.
    cliCaption_->setFont(inspector::textFont(TextStyle::caption, QFont::Normal, cli.has_value()));

    const bool installing = vm_.isInstallingQuickAction();
    // An install in progress wins over the installed state: installing gives "Installing…",
    // otherwise installed gives "Reinstall", else "Install". The accessible name uses the verb
    // without the ellipsis.
    const QString verb = installing                   ? QStringLiteral("Installing")
                         : vm_.quickActionInstalled() ? QStringLiteral("Reinstall")
                                                      : QStringLiteral("Install");
    installAction_->setText(installing ? verb + QStringLiteral("\u2026") : verb);
    installAction_->setAccessibleName(verb + QStringLiteral(" the file manager action"));
    installAction_->setEnabled(!installing);
}

}  // namespace qv::app::settings
