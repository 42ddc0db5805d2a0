/*
 * Builds the Live Text section: a header with the text count, a recover button and an outline
 * button wired to view-model actions through act(), and a column of TextNodeEditRow widgets.
 * present() first sets both buttons from the view model's busy flags and whole-document blocking.
 * It then calls rebuildRows, which matches rows to the current text list by identity, so a node
 * that is still shown keeps its row and any draft in it. Finally it pushes each text node into the
 * row at the same index. After rebuildRows, rows_ has exactly one entry per text node, in the
 * list's order, and present() relies on that.
 */
#include "app/views/inspector/live_text_section.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/text_node_edit_row.h"
#include "app/views/inspector/whole_document_busy.h"

namespace qv::app::inspector {
namespace {

// Rows of one node in different sessions or candidates are different rows: a draft never moves
// from one to the other.
std::string rowIdentity(const InspectorShown& shown, const TextNodeInfo& node) {
    // For example, node index 2 of a candidate named "logo" yields an identity of the form
    // SESSIONID-logo-2. Here SESSIONID is the session UUID without braces, in upper case.
    return shown.session.id.toString(QUuid::WithoutBraces).toUpper().toStdString() + "-" + shown.candidate.name +
           "-" + std::to_string(node.index);
}

}  // namespace

LiveTextSection::LiveTextSection(StudioViewModel& vm, std::function<bool()> formOpen, QWidget* parent)
    : InspectorSection(vm, parent),
      formOpen_(std::move(formOpen)),
      header_(makeSectionTitle({})),
      recover_(new BusyButton(QStringLiteral("Detect & Recover Text (Local Retype)"), QStringLiteral("textformat.abc"),
                              ControlSize::small, ButtonStyle::prominent)),
      outline_(new BusyButton(QStringLiteral("Outline All Text"), QStringLiteral("character.textbox"),
                              ControlSize::small)),
      empty_(makeLabel(QStringLiteral("No editable text found yet. Run Detect & Recover Text to convert traced "
                                      "lettering into editable fonts."),
                       TextStyle::caption, Tone::secondary)),
      rowsColumn_(new QVBoxLayout) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header_);
    column->addWidget(recover_);
    outline_->setToolTip(QStringLiteral("Converts all editable text elements into pure vector paths for plotters "
                                        "and cutters"));
    column->addWidget(outline_);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(8);
    column->addLayout(rowsColumn_);
    empty_->setWordWrap(true);
    column->addWidget(empty_);
    connect(recover_, &QPushButton::clicked, this, [this] { act([&] { vm_.runLocalRetype(); }); });
    connect(outline_, &QPushButton::clicked, this, [this] { act([&] { vm_.outlineAllText(); }); });
}

void LiveTextSection::present(const InspectorShown& shown) {
    const std::vector<TextNodeInfo>& texts = shown.state.inspection.texts;
    header_->setText(QStringLiteral("Live Text Elements (") + QString::number(texts.size()) + QStringLiteral(")"));
    // One flag gates both buttons, so while any whole-document job is blocking, neither can start,
    // whichever job is running.
    const bool busy = wholeDocumentControlsBlocked(vm_);
    // formOpen_ is asked on every present, so the button's style follows the form each time the
    // section refreshes.
    setButtonStyle(recover_, formOpen_() ? ButtonStyle::bordered : ButtonStyle::prominent);
    recover_->setBusy(vm_.isRunningLocalRetype(), QStringLiteral("Detecting & Matching Fonts\u2026"));
    recover_->setEnabled(!busy);
    outline_->setVisible(!texts.empty());
    outline_->setBusy(vm_.isOutliningText(), QStringLiteral("Outlining Text\u2026"));
    outline_->setEnabled(!busy);
    empty_->setVisible(texts.empty());
    rebuildRows(shown);
    // rebuildRows has just aligned rows_ with texts one to one, so texts[i] is always in range
    // here.
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->present(texts[i], shown.state, busy);
}

void LiveTextSection::rebuildRows(const InspectorShown& shown) {
    const std::vector<TextNodeInfo>& texts = shown.state.inspection.texts;
    std::vector<std::string> identities;
    for (const TextNodeInfo& node : texts) identities.push_back(rowIdentity(shown, node));
    // Rows whose identity stays keep their draft; the others are made anew.
    std::vector<TextNodeEditRow*> kept;
    // Each new identity searches every old row. A match is taken and its slot in rows_ is set to
    // null, so it is neither retired below nor handed out again.
    for (std::size_t i = 0; i < identities.size(); ++i) {
        TextNodeEditRow* existing = nullptr;
        for (TextNodeEditRow*& row : rows_)
            if (row && row->identity() == identities[i]) {
                existing = row;
                row = nullptr;
            }
        if (!existing) {
            // A new row's acted signal is forwarded as this section's own, the same as rows that
            // were kept.
            existing = new TextNodeEditRow(vm_, identities[i], texts[i], shown.state);
            connect(existing, &TextNodeEditRow::acted, this, &InspectorSection::acted);
        }
        kept.push_back(existing);
    }
    // Rows still non-null here matched no current text node and are retired.
    for (TextNodeEditRow* row : rows_)
        if (row) {
            retireWidget(row);
        }
    rows_ = std::move(kept);
    // Positions are within rowsColumn_ only. A newly made row is not in the layout yet, so indexOf
    // gives -1, which never equals i, and the row is inserted at i. Rows already in place are left
    // alone.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rowsColumn_->indexOf(rows_[i]) != int(i)) {
            rowsColumn_->removeWidget(rows_[i]);
            rowsColumn_->insertWidget(int(i), rows_[i]);
        }
    }
}

}  // namespace qv::app::inspector
