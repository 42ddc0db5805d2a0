#pragma once
// The left column of the main window: the history of conversion sessions. A status row while a
// folder is watched or traces wait, the list (its header with the count, the QA filter chip and
// the batch export button; one row per visible session) or the empty state, and the engine
// footer. Selecting a row selects the session in the view model, and the view model's selection
// moves the highlight. Removal goes through requestDelete(): a session that is being traced or
// carries manual edits asks first, every other goes at once and the view model offers the undo.

#include <optional>
#include <vector>

#include <QUuid>
#include <QWidget>

#include "app/model/session_state.h"

class QLabel;
class QListWidget;
class QMenu;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qv::app {

class EngineStatusFooter;
class SessionRowView;
class StudioViewModel;

class HistorySidebarView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMinimumWidth = 190;
    static constexpr int kIdealWidth = 214;
    static constexpr int kMaximumWidth = 260;

    explicit HistorySidebarView(StudioViewModel& vm, QWidget* parent = nullptr);

    // Removes the session at once, or asks first when it is being traced or has manual edits.
    void requestDelete(const SessionItem& session);
    // The row's context menu (re-trace in a mode, reveal the original, remove); the caller owns it.
    QMenu* contextMenuFor(const SessionItem& session);

    QSize sizeHint() const override { return {kIdealWidth, 600}; }

    // The parts, for the window's focus order and for tests.
    QListWidget* list() const { return list_; }
    SessionRowView* rowFor(const QUuid& sessionID) const;
    std::vector<SessionRowView*> rows() const;
    QWidget* statusRow() const { return statusRow_; }
    QLabel* statusText() const { return statusText_; }
    QPushButton* stopButton() const { return stop_; }
    QWidget* emptyState() const { return emptyState_; }
    QWidget* filteredEmptyState() const { return filteredEmpty_; }
    QLabel* headerTitle() const { return headerTitle_; }
    QPushButton* qaChip() const { return qaChip_; }
    QToolButton* batchExportButton() const { return batchExport_; }
    EngineStatusFooter* footer() const { return footer_; }
    const std::optional<SessionItem>& sessionPendingDelete() const { return pendingDelete_; }
    QMessageBox* removalConfirmation() const { return confirmation_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    void refreshStatusRow();
    void refreshHeader();
    void refreshList();
    void updateRows(const std::vector<QUuid>& ids);
    void insertRow(int index, const QUuid& id);
    void selectionMovedInList();
    void openContextMenu(const QPoint& position);
    void restyle();

    StudioViewModel& vm_;
    QWidget* statusRow_;
    QWidget* statusDivider_;
    QLabel* statusText_;
    QPushButton* stop_;
    QStackedWidget* pages_;
    QWidget* emptyState_;
    QWidget* listPage_;
    QLabel* headerTitle_;
    QPushButton* qaChip_;
    QToolButton* batchExport_;
    QWidget* filteredEmpty_;
    QPushButton* showAll_;
    QListWidget* list_;
    EngineStatusFooter* footer_;

    std::vector<QUuid> shownIDs_;
    bool updatingList_ = false;
    std::optional<SessionItem> pendingDelete_;
    QMessageBox* confirmation_ = nullptr;
};

}  // namespace qv::app
