/*
 * Builds a collapsible group whose checkable header button holds the expansion; setExpanded keeps
 * the checked state, the arrow and the content's visibility in step, and only a user click emits
 * toggled.
 */
#include "app/views/inspector/disclosure_group.h"

#include <QVBoxLayout>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {

DisclosureGroup::DisclosureGroup(const QString& title, QWidget* parent)
    : QWidget(parent), header_(new QToolButton), content_(new QWidget), contentLayout_(new QVBoxLayout(content_)) {
    header_->setText(title);
    header_->setAccessibleName(title);
    header_->setCheckable(true);
    header_->setAutoRaise(true);
    header_->setFocusPolicy(Qt::StrongFocus);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(Qt::RightArrow);
    header_->setFont(textFont(TextStyle::caption, QFont::DemiBold));
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTone(header_, Tone::secondary);
    contentLayout_->setContentsMargins(0, 6, 0, 0);
    contentLayout_->setSpacing(8);
    // Starts collapsed, matching the unchecked header and its right arrow.
    content_->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(content_);
    // clicked comes only from the user, so calls to setExpanded from code never emit toggled.
    connect(header_, &QToolButton::clicked, this, [this](bool checked) {
        setExpanded(checked);
        emit toggled(checked);
    });
}

void DisclosureGroup::setExpanded(bool expanded) {
    // Setting the checked state first keeps isExpanded true to the shown content.
    header_->setChecked(expanded);
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
}

}  // namespace qv::app::inspector
