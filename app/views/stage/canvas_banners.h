#pragma once
// The strips the stage stacks above the canvas: the engine error (sorted into missing model,
// engine fault or other, with a friendly sentence for known raw errors), the automatic fallback
// because the model is missing, and the quality review below the gate. They only draw their
// inputs and call the callbacks they were given; an absent callback is an empty function.

#include <functional>
#include <string>

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace qv::app {

class ElidedLabel;

// A full-width row on a status fill with a separator under it.
class BannerStrip : public QWidget {
    Q_OBJECT

  public:
    explicit BannerStrip(QWidget* parent = nullptr);
    void setFill(const QColor& fill);

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Icon, message, spacer; buttons go after the spacer with addButton().
    QHBoxLayout* row() const { return row_; }
    void setIcon(const QString& symbol, const QColor& colour);
    QPushButton* addButton(const QString& title, std::function<void()>* action);
    QToolButton* addDismissButton(const QString& accessibleName, std::function<void()>* action);

    QLabel* icon_;
    ElidedLabel* message_;

  private:
    QHBoxLayout* row_;
    QColor fill_;
};

struct ErrorBannerInputs {
    std::string message;
    std::function<void()> onDismiss;
    std::function<void()> onRestartEngine;
    std::function<void()> onDownloadModel;
    std::function<void()> onUseFacetor;
};

class ErrorBannerView : public BannerStrip {
    Q_OBJECT

  public:
    explicit ErrorBannerView(QWidget* parent = nullptr);
    void setInputs(ErrorBannerInputs inputs);

  private:
    ErrorBannerInputs inputs_;
    QPushButton* download_;
    QPushButton* useFacetor_;
    QPushButton* restart_;
};

struct MissingModelBannerInputs {
    std::string precisionLabel;
    std::function<void()> onDownloadModel;
    std::function<void()> onDismiss;
};

class MissingModelFallbackBannerView : public BannerStrip {
    Q_OBJECT

  public:
    explicit MissingModelFallbackBannerView(QWidget* parent = nullptr);
    void setInputs(MissingModelBannerInputs inputs);

  private:
    MissingModelBannerInputs inputs_;
    QPushButton* download_;
};

struct QAReviewBannerInputs {
    double matchPercent = 0;
    int thresholdPercent = 0;
    std::function<void()> onRetryAccurate;
    std::function<void()> onTryPixelTrace;
    std::function<void()> onDismiss;
};

// "Match (91.3%) is below your 95% QA threshold.", with a point whatever the locale.
QString qaReviewSentence(double matchPercent, int thresholdPercent);

class QAReviewBannerView : public BannerStrip {
    Q_OBJECT

  public:
    explicit QAReviewBannerView(QWidget* parent = nullptr);
    void setInputs(QAReviewBannerInputs inputs);

  private:
    QAReviewBannerInputs inputs_;
};

}  // namespace qv::app
