#pragma once
// What the inspector shows without an editable result: the running, failed and queued forms of
// a selected session, and the idle form without one. A symbol (or a spinner), a title and a line
// below it, centred in the column.

#include <QWidget>

class QLabel;

namespace qv::app::inspector {

class StatusPlaceholder : public QWidget {
    Q_OBJECT

  public:
    enum class Form { running, failed, queued, idle };

    explicit StatusPlaceholder(Form form, QWidget* parent = nullptr);

    Form form() const { return form_; }
    void setDetail(const QString& detail);
    QString title() const;
    QString detail() const { return detailText_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showDetail();

    Form form_;
    QString detailText_;
    QLabel* title_;
    QLabel* detail_;
};

}  // namespace qv::app::inspector
