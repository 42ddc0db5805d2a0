/*
 * Builds the main window's toolbar and keeps it in step with the view model. The constructor
 * creates three groups of controls split by two expanding spacers and connects each control's
 * signal to one view-model operation. It then styles the buttons once and connects the view
 * model's changed signal to refresh(). refresh() reads every displayed state back from the view
 * model (trace mode, canvas mode, region toggle, copy button, export menu, inspector toggle), so
 * no control keeps state of its own. On palette or theme changes restyle() and refresh() run
 * again, because the icons are tinted with the current text colour.
 */
#include "app/views/window/main_toolbar.h"

#include <QComboBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/inspector/segmented_control.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"
#include "app/views/window/export_menu.h"

namespace qv::app {
namespace {

// Opacity of Copy for Figma while there is no exportable SVG; refresh() sets 1.0 otherwise.
constexpr double kDimmedCopyOpacity = 0.55;

// Makes a flat, Tab-reachable button with text beside the icon. The symbol name is kept in the
// "symbol" property so restyle() can re-tint any of these buttons later from the property alone.
QToolButton* makeToolButton(const QString& text, const QString& symbol, const QString& help,
                            const QString& accessibleName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setIcon(studioIcon(symbol));
    button->setProperty("symbol", symbol);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setToolTip(help);
    button->setAccessibleName(accessibleName);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    return button;
}

// One of these before and one after the display-mode picker centres it and pushes the trailing
// group to the right edge.
QWidget* spacer(QWidget* parent) {
    auto* space = new QWidget(parent);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

}  // namespace

// shownCanvasMode_ starts at the current canvas mode, so the first refresh() sees no change and
// does not rebuild the code preview.
MainToolbar::MainToolbar(StudioViewModel& vm, QWidget* parent)
    : QToolBar(QStringLiteral("Toolbar"), parent), vm_(vm), shownCanvasMode_(vm.canvasMode()) {
    setObjectName(QStringLiteral("mainToolbar"));
    setMovable(false);
    setFloatable(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setIconSize(QSize(16, 16));
    setAccessibleName(QStringLiteral("Toolbar"));

    // Leading group.
    open_ = makeToolButton(QStringLiteral("Open"), QStringLiteral("plus"),
                           QStringLiteral("Open or queue images (Ctrl+O)"),
                           QStringLiteral("Open image or folder"), this);
    connect(open_, &QToolButton::clicked, this, [this] { vm_.openFilesDialog(); });
    capture_ = makeToolButton(QStringLiteral("Capture Screen\u2026"), QStringLiteral("viewfinder"),
                              QStringLiteral("Capture screen region to SVG (Ctrl+Alt+4)"),
                              QStringLiteral("Capture screen region"), this);
    connect(capture_, &QToolButton::clicked, this, [this] { vm_.captureScreenRegion(); });
    modePicker_ = new QComboBox(this);
    // Each item's data is the enum's int value: refresh() finds the item with findData, and the
    // activated handler casts the data back to a TraceMode.
    for (TraceMode mode : allCases<TraceMode>())
        modePicker_->addItem(QString::fromStdString(label(mode)), static_cast<int>(mode));
    modePicker_->setToolTip(QStringLiteral(
        "Auto (smart model/Pixel router), Fast (single pass), Accurate (best of 3), or Vurur Arizu"));
    modePicker_->setAccessibleName(QStringLiteral("Trace Mode"));
    modePicker_->setFocusPolicy(Qt::StrongFocus);
    // The picker asks; the view model decides what the mode becomes (it may ask for confirmation).
    connect(modePicker_, &QComboBox::activated, this, [this](int index) {
        vm_.requestModeSwitch(static_cast<TraceMode>(modePicker_->itemData(index).toInt()));
        // The picker is then reset to whatever selectedMode() now returns, so it does not keep
        // showing the clicked item when the view model holds the switch back.
        refresh();
    });
    addWidget(open_);
    addWidget(capture_);
    addWidget(modePicker_);

    // Centre group.
    addWidget(spacer(this));
    // Each segment carries label, raw value and symbol; the raw value is what chosen emits and
    // what setCurrentValue and segmentButton take.
    std::vector<inspector::SegmentedControl::Segment> segments;
    for (CanvasDisplayMode mode : allCases<CanvasDisplayMode>())
        segments.push_back({QString::fromStdString(label(mode)), QString::fromStdString(rawValue(mode)),
                            QString::fromStdString(symbol(mode))});
    displayMode_ = new inspector::SegmentedControl(QStringLiteral("Canvas Display Mode"), segments,
                                                   inspector::ControlSize::regular, this);
    displayMode_->setToolTip(QStringLiteral(
        "Canvas View: Vector (Ctrl+1), Split Wipe (Ctrl+2), 4\u00d7 Diff (Ctrl+3), or Code (Ctrl+4)"));
    displayMode_->setMinimumWidth(300);
    connect(displayMode_, &inspector::SegmentedControl::chosen, this, [this](const QString& value) {
        // A value that names no CanvasDisplayMode is ignored.
        if (const auto mode = fromRawValue<CanvasDisplayMode>(value.toStdString()))
            vm_.setCanvasMode(*mode);
    });
    addWidget(displayMode_);
    addWidget(spacer(this));

    // Trailing group.
    region_ = makeToolButton(
        QStringLiteral("Region"), QStringLiteral("rectangle.dashed"),
        QStringLiteral("Drag a rectangle to re-trace only that region cleanly (R or Ctrl+Shift+R)"),
        QStringLiteral("Region Re-trace Tool"), this);
    region_->setCheckable(true);
    // clicked passes the button's new checked state, which becomes the region-select mode.
    connect(region_, &QToolButton::clicked, this, [this](bool on) { vm_.setRegionSelectMode(on); });
    copy_ = new QPushButton(QStringLiteral("Copy for Figma"), this);
    copy_->setIcon(studioIcon(QStringLiteral("doc.on.doc")));
    copy_->setToolTip(
        QStringLiteral("Copy SVG onto the clipboard with named layers for Figma (Ctrl+Shift+C)"));
    copy_->setAccessibleName(QStringLiteral("Copy for Figma"));
    copy_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    copyDimming_ = new QGraphicsOpacityEffect(copy_);
    copy_->setGraphicsEffect(copyDimming_);
    connect(copy_, &QPushButton::clicked, this, [this] {
        // Checked again at click time, on top of the disabled state, so no copy is attempted
        // without an exportable SVG.
        if (vm_.hasExportableSVG())
            vm_.copyForFigma();
    });
    export_ = makeToolButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"), {},
                             QStringLiteral("Export menu"), this);
    // The menu's entries are brought up to date by refreshExportMenu on every refresh().
    exportMenu_ = makeExportMenu(vm_, export_);
    export_->setMenu(exportMenu_);
    export_->setPopupMode(QToolButton::InstantPopup);
    inspector_ = makeToolButton(QStringLiteral("Inspector"), QStringLiteral("sidebar.right"),
                                QStringLiteral("Toggle Inspector (Ctrl+Alt+I)"),
                                QStringLiteral("Toggle Inspector"), this);
    inspector_->setCheckable(true);
    connect(inspector_, &QToolButton::clicked, this, [this](bool on) { vm_.setShowInspector(on); });
    addWidget(region_);
    addWidget(copy_);
    addWidget(export_);
    addWidget(inspector_);

    restyle();
    connect(&vm_, &StudioViewModel::changed, this, &MainToolbar::refresh);
    refresh();
}

// Leading group, then one button per display-mode segment in allCases order, then the trailing
// group; the window drops the ones Tab cannot reach.
QList<QWidget*> MainToolbar::controls() const {
    QList<QWidget*> all{open_, capture_, modePicker_};
    for (CanvasDisplayMode mode : allCases<CanvasDisplayMode>())
        all << displayMode_->segmentButton(QString::fromStdString(rawValue(mode)));
    all << region_ << copy_ << export_ << inspector_;
    return all;
}

void MainToolbar::refresh() {
    // findData gives -1 for a mode with no item, which leaves the picker with no current item.
    modePicker_->setCurrentIndex(modePicker_->findData(static_cast<int>(vm_.selectedMode())));
    modePicker_->setEnabled(!vm_.isRunning());

    const CanvasDisplayMode canvasMode = vm_.canvasMode();
    displayMode_->setCurrentValue(QString::fromStdString(rawValue(canvasMode)));
    // The code view shows generated code: entering it makes the code anew.
    if (canvasMode != shownCanvasMode_) {
        // Only a change into the code view rebuilds the preview; repeated refreshes while already
        // in it do not.
        shownCanvasMode_ = canvasMode;
        if (canvasMode == CanvasDisplayMode::code)
            vm_.refreshCodePreview();
    }

    region_->setChecked(vm_.regionSelectMode());
    // The region tool needs a displayed SVG, no trace or region re-trace running, and a canvas
    // view other than code.
    region_->setEnabled(vm_.displayedSVGText().has_value() && !vm_.isRunning() && !vm_.isRetracingRegion() &&
                        canvasMode != CanvasDisplayMode::code);

    const bool svg = vm_.hasExportableSVG();
    // The copy button is restyled only when its availability flips, or when "stageLook" is unset,
    // as restyle() leaves it, so a theme change restyles it once.
    if (copy_->isEnabled() != svg || copy_->property("stageLook").isNull()) {
        copy_->setEnabled(svg);
        styleButton(copy_, svg ? ButtonLook::prominent : ButtonLook::bordered, ControlSize::regular);
        // White icon on the prominent look, the text colour on the bordered one.
        copy_->setIcon(
            tintedStudioIcon(QStringLiteral("doc.on.doc"), svg ? QColor(Qt::white) : primaryTextColor()));
    }
    copyDimming_->setOpacity(svg ? 1.0 : kDimmedCopyOpacity);

    // The export button is enabled exactly when the export menu state says the menu is usable.
    export_->setEnabled(exportMenuState(vm_).menuEnabled);
    refreshExportMenu(*exportMenu_, vm_);
    inspector_->setChecked(vm_.showInspector());
}

void MainToolbar::restyle() {
    // Clearing this makes the next refresh() take the copy button's restyling branch.
    copy_->setProperty("stageLook", QVariant());
    // copy_ is left out: its look and icon depend on SVG availability and are set in refresh().
    for (QToolButton* button : {open_, capture_, region_, export_, inspector_})
        button->setIcon(tintedStudioIcon(button->property("symbol").toString(), primaryTextColor()));
}

void MainToolbar::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    // restyle() runs before refresh() so that refresh() finds "stageLook" cleared and restyles the
    // copy button for the new palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange) {
        restyle();
        refresh();
    }
}

}  // namespace qv::app
