/*
 * Builds the tray's menu once in the constructor, wiring each action to the view model or to the
 * shell's callbacks. The first line is a disabled action whose text comes from the view model's
 * engine summary. It is refreshed on every change the view model publishes and again just before
 * the menu opens. An application-wide event filter redraws the icon when the application palette
 * changes. The icon is shown only after its menu, tool tip and image are set.
 */
#include "app/shell/studio_tray.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QPalette>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/brand_mark.h"

namespace qv::app {
namespace {

// The brand mark's height in the panel, in points.
constexpr double kTrayIconPointSize = 18;

}  // namespace

StudioTray::StudioTray(StudioViewModel& vm, std::function<void()> bringWindowForward,
                       std::function<void()> showSettings, QObject* parent)
    : QObject(parent), vm_(vm) {
    summary_ = menu_.addAction(QString());
    // Disabled so the engine line reads as a label and cannot be triggered.
    summary_->setEnabled(false);
    menu_.addSeparator();
    // Wraps a command so the main window is brought forward first and the command runs after.
    const auto windowFirst = [bringWindowForward](std::function<void()> run) {
        return [bringWindowForward, run = std::move(run)] {
            bringWindowForward();
            run();
        };
    };
    connect(menu_.addAction(QStringLiteral("Capture Screen\u2026")), &QAction::triggered, this,
            windowFirst([this] { vm_.captureScreenRegion(); }));
    connect(menu_.addAction(QStringLiteral("Paste Clipboard Image")), &QAction::triggered, this,
            windowFirst([this] { vm_.pasteFromClipboard(); }));
    connect(menu_.addAction(QStringLiteral("Open Image\u2026")), &QAction::triggered, this,
            windowFirst([this] { vm_.openFilesDialog(); }));
    menu_.addSeparator();
    connect(menu_.addAction(QStringLiteral("Bring Quorvel to Front")), &QAction::triggered, this,
            [bringWindowForward] { bringWindowForward(); });
    connect(menu_.addAction(QStringLiteral("Open Settings\u2026")), &QAction::triggered, this,
            [showSettings] { showSettings(); });
    // Unlike the feeding commands, the restart runs without bringing the window forward.
    connect(menu_.addAction(QStringLiteral("Restart Local CPU Engine")), &QAction::triggered, this,
            [this] { vm_.nativeBackend().restart(); });
    menu_.addSeparator();
    QAction* quit = menu_.addAction(QStringLiteral("Quit Quorvel"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The full shutdown runs as the application quits (see the studio's run).
    connect(quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });

    icon_.setContextMenu(&menu_);
    icon_.setToolTip(QStringLiteral("Quorvel"));
    redrawIcon();
    // Set once here, because the connections below only fire on later changes.
    refresh();
    connect(&vm_, &StudioViewModel::changed, this, &StudioTray::refresh);
    // Refreshing on open keeps the line current even when no change was published in between.
    connect(&menu_, &QMenu::aboutToShow, this, &StudioTray::refresh);
    // Palette changes of the application are delivered to qApp itself, so the filter sits there
    // and sees every event.
    qApp->installEventFilter(this);
    icon_.show();
}

void StudioTray::refresh() {
    summary_->setText(QString::fromStdString(vm_.menuBarEngineSummary()));
}

void StudioTray::redrawIcon() {
    // The active WindowText colour of the application palette is used as the panel's text colour.
    const QColor panelText = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
    icon_.setIcon(QuorvelBrandMarkView::menuBarTemplateImage(kTrayIconPointSize, panelText));
}

bool StudioTray::eventFilter(QObject* watched, QEvent* event) {
    // Only application palette changes are acted on; everything passes on unconsumed.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        redrawIcon();
    return QObject::eventFilter(watched, event);
}

}  // namespace qv::app
