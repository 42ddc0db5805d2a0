#pragma once
// The look of every section of the settings panes: a leading-aligned column padded 12 on the
// control background, in a rounded rectangle (radius 8) with a one-pixel border in the faintest
// text tone drawn inside it.

#include <QWidget>

class QVBoxLayout;

namespace qv::app::settings {

class SettingsCard : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsCard(int spacing = 10, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* column_;
};

}  // namespace qv::app::settings
