/*
 * Lays out an OptionRow: the label on the left, a stretch, then the control on the right. A
 * negative spacing keeps the layout's default, and non-empty help becomes the whole row's tooltip.
 */
#include "app/views/inspector/option_row.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qv::app::inspector {

OptionRow::OptionRow(const QString& label, QWidget* control, const QString& help, TextStyle labelStyle,
                     int spacing, QWidget* parent)
    : QWidget(parent), label_(makeLabel(label, labelStyle)), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        row_->setSpacing(spacing);
    row_->addWidget(label_);
    row_->addStretch(1);
    row_->addWidget(control);
    if (!help.isEmpty())
        setToolTip(help);
}

}  // namespace qv::app::inspector
