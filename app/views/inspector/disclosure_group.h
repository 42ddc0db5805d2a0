#pragma once
// A disclosure group: a title row with a turning arrow that shows or hides the content below it.
// The title row is one button (Tab reaches it, Space or Enter toggles it); its checked state is
// the expansion, which is what assistive technology reads.

#include <QToolButton>
#include <QWidget>

class QVBoxLayout;

namespace qv::app::inspector {

class DisclosureGroup : public QWidget {
    Q_OBJECT

  public:
    explicit DisclosureGroup(const QString& title, QWidget* parent = nullptr);

    bool isExpanded() const { return header_->isChecked(); }
    void setExpanded(bool expanded);
    QVBoxLayout* contentLayout() const { return contentLayout_; }
    QToolButton* header() const { return header_; }

  signals:
    // The user toggled the group.
    void toggled(bool expanded);

  private:
    QToolButton* header_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
};

}  // namespace qv::app::inspector
