#pragma once
// The onboarding card shown while the active model's checkpoint is missing: it offers the
// download (named by the precision and size the model status gives), shows its progress with
// speed, time left and Cancel, or the refusal that stopped it, and offers the tracer at once.

#include <optional>
#include <string>

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv::app {

class BusySpinner;
class ElidedLabel;
class StudioViewModel;

// The card's precision in lower case: the running download's, else the active model's.
std::string firstRunCardPrecision(const StudioViewModel& vm);
// Whether the card shows: the active checkpoint is missing, or its download still runs.
bool isFirstRunCardShown(const StudioViewModel& vm);
// The checkpoint's size as the model status gives it ("3.56 GB"); none when unknown.
std::optional<QString> checkpointSizeText(const StudioViewModel& vm, const std::string& precision);

class FirstRunModelCard : public QWidget {
    Q_OBJECT

  public:
    enum class Form { offer, preparing, downloading };

    explicit FirstRunModelCard(StudioViewModel& vm, QWidget* parent = nullptr);

    // `width`: the card's width, which its wrapped texts follow.
    void refresh(bool isNarrow, int width);
    Form form() const { return form_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    StudioViewModel& vm_;
    Form form_ = Form::offer;
    QLabel* symbol_;
    QLabel* title_;
    ElidedLabel* description_;
    QWidget* offer_;
    ElidedLabel* error_;
    QPushButton* download_;
    QPushButton* useFacetor_;
    QPushButton* offerModels_;
    QWidget* preparing_;
    BusySpinner* spinner_;
    QWidget* downloading_;
    QProgressBar* progress_;
    QLabel* summary_;
    QPushButton* downloadingModels_;
    QPushButton* cancel_;
};

}  // namespace qv::app
