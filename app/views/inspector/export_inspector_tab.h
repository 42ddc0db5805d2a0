#pragma once
// The Export tab: code components to the clipboard (or into the canvas's code view), the SVG, a
// PNG at twice the source's size, a vector PDF and the timelapse GIF as files, a shortcut to the
// Cut tab's fabrication formats, and the candidate's output metrics.

#include <array>

#include <QPushButton>

#include "app/views/inspector/inspector_tab_view.h"

class QComboBox;
class QLabel;

namespace qv::app::inspector {

class CodeClipboardSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit CodeClipboardSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    QComboBox* formatPicker() const { return format_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* inspectButton() const { return inspect_; }

  private:
    QComboBox* format_;
    QPushButton* copy_;
    QPushButton* inspect_;
};

// The timelapse button: a plain button on a rounded fill, with a note while no timelapse exists.
class TimelapseButton : public QPushButton {
    Q_OBJECT

  public:
    explicit TimelapseButton(QWidget* parent = nullptr);
    void setAvailable(bool available);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool available_ = false;
};

class ExportFilesSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit ExportFilesSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    // SVG, PNG @2x, Vector PDF, DXF / Cut.
    const std::array<QPushButton*, 4>& fileButtons() const { return files_; }
    TimelapseButton* timelapseButton() const { return timelapse_; }

  private:
    std::array<QPushButton*, 4> files_{};
    TimelapseButton* timelapse_;
};

class OutputMetricsSection : public InspectorSection {
    Q_OBJECT

  public:
    explicit OutputMetricsSection(StudioViewModel& vm, QWidget* parent = nullptr);
    void present(const InspectorShown& shown) override;

    // File size, vector shapes, visual match / edge.
    const std::array<QLabel*, 3>& values() const { return values_; }

  private:
    std::array<QLabel*, 3> values_{};
};

class ExportInspectorTab : public InspectorTabView {
    Q_OBJECT

  public:
    explicit ExportInspectorTab(StudioViewModel& vm, QWidget* parent = nullptr);

    CodeClipboardSection* code() const { return code_; }
    ExportFilesSection* files() const { return files_; }
    OutputMetricsSection* metrics() const { return metrics_; }

  private:
    CodeClipboardSection* code_;
    ExportFilesSection* files_;
    OutputMetricsSection* metrics_;
};

}  // namespace qv::app::inspector
