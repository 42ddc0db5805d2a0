/*
 * Builds the history sidebar as one column: a tinted watch-and-queue status row with Stop, a stack
 * that shows either an empty state or the list page, and the engine status footer. The list page
 * holds a header with the count, a QA filter chip and batch export, a notice for an empty QA
 * filter, and the session list. Every changed signal of the view model runs refresh, which updates
 * the status row, picks the page, updates the header and syncs the list. List items keep their
 * session id in Qt::UserRole and show a SessionRowView; updateRows keeps rows across common
 * changes, and updatingList_ keeps selection changes made while syncing from going back to the
 * view model.
 */
#include "app/views/window/history_sidebar_view.h"

#include <algorithm>
#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/desktop_integrations.h"
#include "app/services/folder_watcher.h"
#include "app/services/studio_engine_backend.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/inspector/confirmation_alert.h"
#include "app/views/stage/busy_spinner.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"
#include "app/views/window/engine_status_footer.h"
#include "app/views/window/session_row_view.h"

namespace qv::app {
namespace {

// The status row's spinner size, and the padding of each list row: horizontal as the row widget's
// margins, vertical added to its height.
constexpr int kMiniSpinner = 10;
constexpr int kRowHorizontalPadding = 8;
constexpr int kRowVerticalPadding = 6;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // The line's colour is set by a style sheet once, from the colour at construction.
    line->setStyleSheet(QStringLiteral("color: %1;").arg(styleSheetColour(quaternaryTextColor())));
    return line;
}

// Whether every id of `part` stands in `whole`, in the same order.
bool isInOrderWithin(const std::vector<QUuid>& part, const std::vector<QUuid>& whole) {
    // The search resumes after the last match, so order counts: part {b, d} within {a, b, c, d}
    // finds b at 1 and d at 3 and holds, while {d, b} finds d, then no b after it, and fails; an
    // empty part always holds.
    auto at = whole.begin();
    for (const QUuid& id : part) {
        at = std::find(at, whole.end(), id);
        if (at == whole.end())
            return false;
        ++at;
    }
    return true;
}

// The row's re-trace entries, in menu order: Accurate stands before Fast.
constexpr TraceMode kRetraceMenuOrder[] = {TraceMode::automatic, TraceMode::accurate, TraceMode::fast,
                                           TraceMode::facetor};

}  // namespace

HistorySidebarView::HistorySidebarView(StudioViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    setAccessibleName(QStringLiteral("History"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The watch and queue status row.
    statusRow_ = new QWidget(this);
    // Auto-fill lets the row paint the tinted Window colour that restyle puts in its palette.
    statusRow_->setAutoFillBackground(true);
    auto* statusLine = new QHBoxLayout(statusRow_);
    statusLine->setContentsMargins(12, 6, 12, 6);
    statusLine->setSpacing(6);
    statusLine->addWidget(new BusySpinner(kMiniSpinner, statusRow_), 0, Qt::AlignVCenter);
    statusText_ = makeStageLabel({}, TextStyle::caption2, QFont::Normal, primaryTextColor(), statusRow_);
    statusLine->addWidget(statusText_, 0, Qt::AlignVCenter);
    statusLine->addStretch(1);
    stop_ = new QPushButton(QStringLiteral("Stop"), statusRow_);
    stop_->setAccessibleName(QStringLiteral("Stop"));
    statusLine->addWidget(stop_, 0, Qt::AlignVCenter);
    column->addWidget(statusRow_);
    statusDivider_ = divider(this);
    column->addWidget(statusDivider_);
    // Stop ends the folder watch, clears any watch configuration error and confirms with a toast.
    connect(stop_, &QPushButton::clicked, this, [this] {
        vm_.folderWatcher().stop();
        vm_.setWatchConfigError(std::nullopt);
        vm_.showToast("Watch Folder stopped", ToastStyle::info);
    });

    // The stack holds two pages, the empty state and the list page; refresh chooses between them.
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    // The empty state.
    emptyState_ = new QWidget(pages_);
    auto* empty = new QVBoxLayout(emptyState_);
    empty->setContentsMargins(20, 20, 20, 20);
    empty->setSpacing(8);
    empty->addStretch(1);
    auto* emptyIcon = new QLabel(emptyState_);
    // The object name lets restyle find this label again to redraw its icon in new colours.
    emptyIcon->setObjectName(QStringLiteral("emptyIcon"));
    emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyIcon);
    auto* emptyTitle = makeStageLabel(QStringLiteral("No traces yet"), TextStyle::subheadline, QFont::Medium,
                                      primaryTextColor(), emptyState_);
    emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle);
    auto* emptyText = makeStageLabel(QStringLiteral("Converted SVGs appear here for quick A/B comparison."),
                                     TextStyle::caption, QFont::Normal, secondaryTextColor(), emptyState_);
    // Labels named "secondary" are recoloured by restyle with the secondary text colour.
    emptyText->setObjectName(QStringLiteral("secondary"));
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setWordWrap(true);
    empty->addWidget(emptyText);
    empty->addStretch(1);
    pages_->addWidget(emptyState_);

    // The list with its header.
    listPage_ = new QWidget(pages_);
    auto* listColumn = new QVBoxLayout(listPage_);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 8, 4);
    header->setSpacing(6);
    headerTitle_ = makeStageLabel({}, TextStyle::caption, QFont::DemiBold, secondaryTextColor(), listPage_);
    header->addWidget(headerTitle_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    qaChip_ = new QPushButton(listPage_);
    qaChip_->setFont(stageFont(TextStyle::caption2, QFont::DemiBold));
    qaChip_->setCursor(Qt::PointingHandCursor);
    header->addWidget(qaChip_, 0, Qt::AlignVCenter);
    batchExport_ = makeSymbolButton(QStringLiteral("square.and.arrow.down.on.square"),
                                    QStringLiteral("Batch export all completed SVGs"), primaryTextColor(), 12,
                                    listPage_, false);
    batchExport_->setToolTip(QStringLiteral("Batch Export All Completed SVGs\u2026"));
    header->addWidget(batchExport_, 0, Qt::AlignVCenter);
    listColumn->addLayout(header);
    // The chip toggles between the QA filter and all sessions.
    connect(qaChip_, &QPushButton::clicked, this, [this] {
        vm_.setHistoryFilter(vm_.historyFilter() == HistoryFilter::needsQA ? HistoryFilter::all
                                                                           : HistoryFilter::needsQA);
    });
    connect(batchExport_, &QToolButton::clicked, this, [this] { vm_.exportAllSVGsToFolder(); });

    filteredEmpty_ = new QWidget(listPage_);
    auto* filtered = new QVBoxLayout(filteredEmpty_);
    filtered->setContentsMargins(0, 12, 0, 12);
    filtered->setSpacing(8);
    auto* filteredText = makeStageLabel(QStringLiteral("No traces need QA review"), TextStyle::caption,
                                        QFont::Medium, secondaryTextColor(), filteredEmpty_);
    filteredText->setObjectName(QStringLiteral("secondary"));
    filteredText->setAlignment(Qt::AlignCenter);
    filtered->addWidget(filteredText);
    showAll_ = new QPushButton(QStringLiteral("Show All Traces"), filteredEmpty_);
    showAll_->setAccessibleName(QStringLiteral("Show All Traces"));
    filtered->addWidget(showAll_, 0, Qt::AlignHCenter);
    listColumn->addWidget(filteredEmpty_);
    connect(showAll_, &QPushButton::clicked, this, [this] { vm_.setHistoryFilter(HistoryFilter::all); });

    list_ = new QListWidget(listPage_);
    list_->setAccessibleName(QStringLiteral("History"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The filter catches Delete and Backspace on the list to remove the selected session.
    list_->installEventFilter(this);
    listColumn->addWidget(list_, 1);
    pages_->addWidget(listPage_);
    connect(list_, &QListWidget::itemSelectionChanged, this, &HistorySidebarView::selectionMovedInList);
    connect(list_, &QListWidget::customContextMenuRequested, this, &HistorySidebarView::openContextMenu);

    column->addWidget(divider(this));
    // The footer's callbacks open the models tab of the settings and restart the view model's
    // native backend.
    footer_ = new EngineStatusFooter(
        vm_.nativeBackend(), [this] { vm_.openSettings(SettingsTab::models); },
        [this] { vm_.nativeBackend().restart(); }, this);
    column->addWidget(footer_);

    // restyle runs before the first refresh so the colours are set before anything shows.
    restyle();
    connect(&vm_, &StudioViewModel::changed, this, &HistorySidebarView::refresh);
    refresh();
}

// ---- what shows ----

void HistorySidebarView::refresh() {
    refreshStatusRow();
    // The empty state depends on all sessions, not the filtered ones: a QA filter with no matches
    // keeps the list page, where the filtered notice shows instead.
    pages_->setCurrentWidget(vm_.sessions().empty() ? emptyState_ : listPage_);
    refreshHeader();
    refreshList();
}

void HistorySidebarView::refreshStatusRow() {
    const FolderWatcher& watcher = vm_.folderWatcher();
    // A watch counts only with a watched folder set and the watcher running; the row also shows
    // for a non-empty queue, with Stop only while watching.
    const bool watching = watcher.watchedURL().has_value() && watcher.isWatching();
    const std::int64_t queued = vm_.pendingQueueCount();
    const bool shown = watching || queued > 0;
    statusRow_->setVisible(shown);
    statusDivider_->setVisible(shown);
    stop_->setVisible(watching);
    // With a processed count of 3 the watch reads "Watching · 3 seen"; with no watch and 2 queued
    // it reads "2 queued".
    statusText_->setText(watching ? QStringLiteral("Watching \u00b7 %1 seen").arg(watcher.processedCount())
                                  : QStringLiteral("%1 queued").arg(queued));
}

void HistorySidebarView::refreshHeader() {
    const std::size_t count = vm_.sessions().size();
    // One session or none keeps the plain title; five sessions read "History (5)".
    headerTitle_->setText(count < 2 ? QStringLiteral("History") : QStringLiteral("History (%1)").arg(count));
    const bool filtering = vm_.historyFilter() == HistoryFilter::needsQA;
    // While filtering, the chip stays visible even if no session needs QA, so the filter can
    // always be turned off; it then reads "All".
    qaChip_->setVisible(vm_.needsQACount() > 0 || filtering);
    qaChip_->setText(filtering ? QStringLiteral("All") : QStringLiteral("QA (%1)").arg(vm_.needsQACount()));
    qaChip_->setAccessibleName(filtering ? QStringLiteral("Show all traces")
                                         : QStringLiteral("Filter sessions needing QA review"));
    const auto& sessions = vm_.sessions();
    // Batch export shows only when some session holds a result.
    batchExport_->setVisible(std::any_of(sessions.begin(), sessions.end(),
                                         [](const SessionItem& s) { return s.result.has_value(); }));
}

void HistorySidebarView::refreshList() {
    const std::vector<const SessionItem*> visible = vm_.visibleSessions();
    // The notice replaces the list only when the QA filter leaves nothing; with no sessions at all
    // the empty state page covers it.
    const bool filteredOut = visible.empty() && vm_.historyFilter() == HistoryFilter::needsQA;
    filteredEmpty_->setVisible(filteredOut);
    list_->setVisible(!filteredOut);

    std::vector<QUuid> ids;
    ids.reserve(visible.size());
    for (const SessionItem* session : visible) ids.push_back(session->id);
    // While this is true, selectionMovedInList ignores the selection signals raised below, so
    // syncing never writes the selection back to the view model.
    updatingList_ = true;
    // Rows are added or removed only when the visible ids or their order changed; otherwise the
    // existing rows are just refreshed.
    if (ids != shownIDs_)
        updateRows(ids);
    const std::optional<QUuid>& selected = vm_.selectedSessionID();
    bool selectionShown = false;
    for (int index = 0; index < list_->count(); ++index) {
        // After updateRows the list rows match the visible ids one for one and in order, so one
        // index picks the same session in both.
        const SessionItem& session = *visible[static_cast<std::size_t>(index)];
        QListWidgetItem* item = list_->item(index);
        auto* row = static_cast<SessionRowView*>(list_->itemWidget(item));
        const bool isSelected = selected == session.id;
        // Every row is redrawn on each refresh with its tracing and selected states.
        row->show(session, vm_.isTracing(session.id), isSelected);
        // The row's height follows the status line it shows.
        item->setSizeHint(QSize(0, row->sizeHint().height() + kRowVerticalPadding));
        item->setData(Qt::AccessibleTextRole, row->summary());
        item->setSelected(isSelected);
        if (isSelected) {
            // NoUpdate moves the current item to the selected row without touching the selection
            // just set.
            list_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
            selectionShown = true;
        }
    }
    // When the selected session is not among the visible ones, no row stays selected.
    if (!selectionShown)
        list_->clearSelection();
    updatingList_ = false;
}

// The common changes keep the rows that stay: new sessions arrive on top, removed ones leave
// the others in order. Anything else (a filter switched) builds the list anew.
void HistorySidebarView::updateRows(const std::vector<QUuid>& ids) {
    const std::vector<QUuid>& shown = shownIDs_;
    // New sessions on top: the old ids form the tail of the new ones, so shown {c, d} and ids {a,
    // b, c, d} insert a at 0 and b at 1. An empty list matches this way too and gets every row.
    if (ids.size() >= shown.size() && std::equal(shown.rbegin(), shown.rend(), ids.rbegin())) {
        for (std::size_t index = 0; index < ids.size() - shown.size(); ++index)
            insertRow(static_cast<int>(index), ids[index]);
    } else if (ids.size() < shown.size() && isInOrderWithin(ids, shown)) {
        // Walking from the end keeps the indexes still to visit valid as items are taken out.
        for (int index = list_->count() - 1; index >= 0; --index)
            if (std::find(ids.begin(), ids.end(), list_->item(index)->data(Qt::UserRole).toUuid()) ==
                ids.end())
                delete list_->takeItem(index);
    } else {
        // Any other change, such as a switched filter, drops all rows and builds them again in
        // order.
        list_->clear();
        for (std::size_t index = 0; index < ids.size(); ++index)
            insertRow(static_cast<int>(index), ids[index]);
    }
    // The ids now shown are kept for the next comparison in refreshList.
    shownIDs_ = ids;
}

void HistorySidebarView::insertRow(int index, const QUuid& id) {
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole, id);
    // The item is inserted before setItemWidget, which needs the item in the list; the list then
    // owns the row widget.
    list_->insertItem(index, item);
    auto* row = new SessionRowView(vm_.thumbnails());
    row->setContentsMargins(kRowHorizontalPadding, 0, kRowHorizontalPadding, 0);
    list_->setItemWidget(item, row);
}

// A linear search by the id kept in UserRole; null when no row shows that session.
SessionRowView* HistorySidebarView::rowFor(const QUuid& sessionID) const {
    for (int index = 0; index < list_->count(); ++index) {
        QListWidgetItem* item = list_->item(index);
        if (item->data(Qt::UserRole).toUuid() == sessionID)
            return static_cast<SessionRowView*>(list_->itemWidget(item));
    }
    return nullptr;
}

// The row widgets in list order, top first.
std::vector<SessionRowView*> HistorySidebarView::rows() const {
    std::vector<SessionRowView*> all;
    for (int index = 0; index < list_->count(); ++index)
        all.push_back(static_cast<SessionRowView*>(list_->itemWidget(list_->item(index))));
    return all;
}

void HistorySidebarView::selectionMovedInList() {
    // Selection changes made by refreshList are not the user's and are ignored.
    if (updatingList_)
        return;
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    // A cleared selection is not passed on, so the view model keeps its selected session.
    if (chosen.isEmpty())
        return;
    vm_.setSelectedSessionID(chosen.front()->data(Qt::UserRole).toUuid());
}

// ---- removal ----

void HistorySidebarView::requestDelete(const SessionItem& session) {
    const bool runningHere = vm_.isTracing(session.id);
    // A session with no manual edits that is not tracing is removed at once, without asking.
    if (!session.hasAnyManualEdits() && !runningHere) {
        vm_.deleteSession(session.id, true);
        return;
    }
    // The session is copied so the callback still has its id whenever the dialog answers.
    pendingDelete_ = session;
    const QString title =
        QStringLiteral("Remove \"") + QString::fromStdString(session.title) + QStringLiteral("\"?");
    const QString message =
        runningHere ? QStringLiteral("This stops the active trace and removes it from your History list.")
                    : QStringLiteral("This removes the trace and its manual edits from your History list.");
    confirmation_ =
        inspector::openConfirmation(this, title, message, QStringLiteral("Remove"), [this](bool confirmed) {
            // Whatever the answer, the pending session is taken and cleared in one step and the
            // dialog pointer dropped; only a confirmed answer deletes.
            const std::optional<SessionItem> pending = std::exchange(pendingDelete_, std::nullopt);
            confirmation_ = nullptr;
            if (confirmed && pending)
                vm_.deleteSession(pending->id, true);
        });
}

QMenu* HistorySidebarView::contextMenuFor(const SessionItem& session) {
    auto* menu = new QMenu(this);
    const QUuid id = session.id;
    // Each re-trace action first makes its session the selected one, then re-traces the current
    // session in that mode.
    for (TraceMode mode : kRetraceMenuOrder)
        menu->addAction(QStringLiteral("Re-trace ") + QString::fromStdString(label(mode)), this,
                        [this, id, mode] {
                            vm_.setSelectedSessionID(id);
                            vm_.retraceCurrentSession(mode);
                        });
    menu->addSeparator();
    // The source path is copied into the action, so it stays available however the session changes
    // later.
    const std::filesystem::path original = session.originalSourceURL;
    menu->addAction(QStringLiteral("Reveal Original in File Manager"), this,
                    [this, original] { vm_.desktop().revealInFileManager(original); });
    menu->addAction(studioIcon(QStringLiteral("trash")), QStringLiteral("Remove"), this, [this, id] {
        // Remove looks the session up again by id when chosen, so a session removed while the menu
        // was open is skipped.
        if (const SessionItem* current = std::as_const(vm_).sessionWithID(id))
            requestDelete(*current);
    });
    return menu;
}

void HistorySidebarView::openContextMenu(const QPoint& position) {
    QListWidgetItem* item = list_->itemAt(position);
    // A right-click on empty space or on a row whose session is gone opens nothing.
    if (item == nullptr)
        return;
    const SessionItem* session = std::as_const(vm_).sessionWithID(item->data(Qt::UserRole).toUuid());
    if (session == nullptr)
        return;
    QMenu* menu = contextMenuFor(*session);
    // The menu deletes itself on close; popup returns at once, so it cannot be freed here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The request's position is in viewport coordinates, so it is mapped from the viewport to the
    // screen.
    menu->popup(list_->viewport()->mapToGlobal(position));
}

bool HistorySidebarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Delete counts with any modifiers, Backspace only without modifiers.
        if (key->key() == Qt::Key_Delete ||
            (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier)) {
            if (const SessionItem* selected = vm_.selectedSession())
                requestDelete(*selected);
            // The key is consumed even with nothing selected, so the list never handles it itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- appearance ----

void HistorySidebarView::restyle() {
    QPalette tinted = statusRow_->palette();
    // The status row's background is a 10 percent tint of the accent colour.
    tinted.setColor(QPalette::Window, withAlpha(accentColor(), 0.1));
    statusRow_->setPalette(tinted);
    styleButton(stop_, ButtonLook::bordered, ControlSize::mini);
    styleButton(showAll_, ButtonLook::bordered, ControlSize::small);
    // The QA chip uses the warning fill and text colours, with a 2 pixel accent border when
    // focused.
    qaChip_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                       " padding: 2px 6px; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(styleSheetColour(WCAGStatusColors::warningFill()),
                 styleSheetColour(WCAGStatusColors::warningText()),
                 styleSheetColour(withAlpha(accentColor(), 0.7))));
    batchExport_->setIcon(
        tintedStudioIcon(QStringLiteral("square.and.arrow.down.on.square"), primaryTextColor()));
    if (auto* icon = emptyState_->findChild<QLabel*>(QStringLiteral("emptyIcon")))
        icon->setPixmap(tintedStudioIcon(QStringLiteral("clock.arrow.circlepath"), secondaryTextColor())
                            .pixmap(QSize(22, 22), devicePixelRatioF()));
    for (QLabel* secondary : findChildren<QLabel*>(QStringLiteral("secondary")))
        setLabelColour(secondary, secondaryTextColor());
    setLabelColour(headerTitle_, secondaryTextColor());
    setLabelColour(statusText_, primaryTextColor());
}

void HistorySidebarView::changeEvent(QEvent* event) {
    // The base handler runs first; restyle then re-reads every colour from the new palette or
    // theme.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange)
        restyle();
}

}  // namespace qv::app
