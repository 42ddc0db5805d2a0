#pragma once
// The cut preflight summary: whether the candidate is ready for a cutter or a print shop (a verdict
// with its symbol), six metric cards of the fabrication audit and the issues it lists; a refresh
// button audits the displayed SVG again.

#include <array>
#include <string>
#include <vector>

#include <QFrame>

#include "app/views/inspector/inspector_tab_view.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/rounded_box.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qv::app::inspector {

// One metric of the audit: its label (shrunk to 85 % before it is cut) over its value.
class MetricCard : public QFrame {
    Q_OBJECT

  public:
    explicit MetricCard(const QString& label, QWidget* parent = nullptr);
    void setValue(std::int64_t value, std::optional<Tone> highlight);
    QString valueText() const;
    std::optional<Tone> highlight() const { return highlight_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString label_;
    QLabel* labelText_;
    QLabel* value_;
    std::optional<Tone> highlight_;
};

class CutPreflightSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit CutPreflightSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    QLabel* verdict() const { return verdict_; }
    QLabel* verdictSymbol() const { return verdictSymbol_; }
    QToolButton* refreshButton() const { return refresh_; }
    const std::array<MetricCard*, 6>& cards() const { return cards_; }
    RoundedBox* issues() const { return issuesBox_; }

  private:
    QLabel* verdictSymbol_;
    QLabel* verdict_;
    QLabel* running_;
    QToolButton* refresh_;
    QWidget* grid_;
    std::array<MetricCard*, 6> cards_{};
    RoundedBox* issuesBox_;
    std::vector<std::string> shownIssues_;
};

}  // namespace qv::app::inspector
