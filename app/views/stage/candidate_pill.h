#pragma once
// One candidate of a finished result as a capsule button: the winner's star, the candidate's
// title and its match. The selected candidate sits on the accent colour.

#include <QAbstractButton>

namespace qv::app {

struct CandidatePillFace {
    QString title;
    QString match;          // "97.3%"
    QString accessibleLabel;
    bool isSelected = false;
    bool isWinner = false;
};

class CandidatePill : public QAbstractButton {
    Q_OBJECT

  public:
    explicit CandidatePill(QWidget* parent = nullptr);

    void setFace(const CandidatePillFace& face);
    const CandidatePillFace& face() const { return face_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont titleFont() const;

    CandidatePillFace face_;
};

}  // namespace qv::app
