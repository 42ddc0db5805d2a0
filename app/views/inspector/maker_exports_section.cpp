/*
 * Builds the Maker & Film Exports section as one column: a DXF version control, a CMYK EPS toggle,
 * a pair of DXF and EPS buttons, a registration-marks toggle and a separations button. Every user
 * change goes straight to a view-model call wrapped in act(). present() writes state back into the
 * controls: the DXF version and CMYK flag come from the candidate state, and registration marks
 * from the view model. present() also disables all three export buttons while a file export is
 * running.
 */
#include "app/views/inspector/maker_exports_section.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/option_row.h"
#include "app/views/inspector/segmented_control.h"
#include "app/views/inspector/switch_toggle.h"

namespace qv::app::inspector {
namespace {

// Fixed width of the version control, so the OptionRow's stretch takes up any extra space instead
// of the control.
constexpr int kDXFVersionWidth = 156;

}  // namespace

MakerExportsSection::MakerExportsSection(StudioViewModel& vm, QWidget* parent)
    : InspectorSection(vm, parent),
      dxfVersion_(new SegmentedControl(QStringLiteral("DXF export version"), {{"R12 (Laser)", "R12"}, {"R2000", "R2000"}})),
      cmyk_(new SwitchToggle(QStringLiteral("CMYK EPS (Print)"), ControlSize::small)),
      dxf_(makeButton(QStringLiteral("DXF"), QStringLiteral("laser.burst"), ControlSize::small)),
      eps_(makeButton(QStringLiteral("EPS"), QStringLiteral("printer"), ControlSize::small)),
      registrationMarks_(new SwitchToggle(QStringLiteral("Screen-Print Registration Marks"), ControlSize::small)),
      separations_(makeButton(QStringLiteral("Color Separations (.zip)"),
                              QStringLiteral("square.stack.3d.forward.dottedline"), ControlSize::small)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(makeSectionTitle(QStringLiteral("Maker & Film Exports")));
    dxfVersion_->setFixedWidth(kDXFVersionWidth);
    // Passes a spacing of 6. The other rows pass none and keep the layout's default spacing.
    column->addWidget(new OptionRow(QStringLiteral("DXF Version"), dxfVersion_,
                                    QStringLiteral("R12 converts curves to polylines for laser cutters; R2000 preserves "
                                                   "exact splines for CAD"),
                                    TextStyle::caption, 6));
    column->addWidget(new OptionRow(QStringLiteral("CMYK EPS (Print)"), cmyk_,
                                    QStringLiteral("Encodes EPS colors as CMYK PostScript for commercial print presses"),
                                    TextStyle::caption));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Both buttons get stretch factor 1 and an expanding policy, so they split the row's width
    // equally.
    for (QPushButton* button : {dxf_, eps_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);
    column->addWidget(new OptionRow(QStringLiteral("Screen-Print Registration Marks"), registrationMarks_,
                                    QStringLiteral("Adds corner crosshairs to every plate in Color Separations (.zip) "
                                                   "for screen alignment"),
                                    TextStyle::caption));
    separations_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(separations_);

    connect(dxfVersion_, &SegmentedControl::chosen, this, [this](const QString& version) {
        // Only the third of the four optional arguments carries a value here; the CMYK toggle
        // below fills only the fourth.
        act([&] { vm_.updateExportOptions(std::nullopt, std::nullopt, version.toStdString(), std::nullopt); });
    });
    connect(cmyk_, &QCheckBox::clicked, this, [this](bool on) {
        act([&] { vm_.updateExportOptions(std::nullopt, std::nullopt, std::nullopt, on); });
    });
    // Registration marks go through their own view-model setter, not the candidate's export
    // options. present() reads them back from vm_.includeRegMarks().
    connect(registrationMarks_, &QCheckBox::clicked, this,
            [this](bool on) { act([&] { vm_.setIncludeRegMarks(on); }); });
    connect(dxf_, &QPushButton::clicked, this, [this] { act([&] { vm_.saveDXFFile(); }); });
    connect(eps_, &QPushButton::clicked, this, [this] { act([&] { vm_.saveEPSFile(); }); });
    connect(separations_, &QPushButton::clicked, this, [this] { act([&] { vm_.saveSeparationsZIP(); }); });
}

void MakerExportsSection::present(const InspectorShown& shown) {
    // A stored version neither segment offers chooses neither.
    dxfVersion_->setCurrentValue(QString::fromStdString(shown.state.dxfVersion));
    cmyk_->setChecked(shown.state.epsCMYK);
    registrationMarks_->setChecked(vm_.includeRegMarks());
    // The separations button is blocked together with DXF and EPS, so only one export can be
    // started at a time from this section.
    const bool exporting = vm_.isExportingFile();
    for (QPushButton* button : {dxf_, eps_, separations_}) button->setEnabled(!exporting);
}

}  // namespace qv::app::inspector
