/*
 * Shows and edits one text node of the candidate. A label, a content field, a font picker and a
 * revert button each call the view model and then emit acted(). present() refreshes the row from
 * the node and candidate state. It sets the label and accessible names, revert visibility and busy
 * state, and the current font. It also compares the committed text with modelText_ to decide
 * whether the field's draft must be replaced. Field edits commit on every keystroke. The picker
 * builds its choice list lazily from the installed fonts, the node's candidates and the current
 * font.
 */
#include "app/views/inspector/text_node_edit_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/font_choices.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/searchable_font_picker.h"

namespace qv::app::inspector {

std::string textNodeLabel(const TextNodeInfo& node) {
    // index is 0-based, so index 2 without an id gives "Text #3". An id, when present, is used as
    // is.
    return node.id ? *node.id : "Text #" + std::to_string(node.index + 1);
}

// modelText_ starts at the committed text, so the first present() does not overwrite the field if
// nothing changed.
TextNodeEditRow::TextNodeEditRow(StudioViewModel& vm, std::string identity, const TextNodeInfo& node,
                                 const CandidateSessionState& state, QWidget* parent)
    : QFrame(parent),
      vm_(vm),
      identity_(std::move(identity)),
      node_(node),
      modelText_(modelTextOf(state)),
      label_(makeLabel({}, TextStyle::caption2, Tone::secondary)),
      revert_(new BusyButton(QStringLiteral("Revert to Paths"), {}, ControlSize::mini)),
      field_(new QLineEdit),
      picker_(nullptr) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(label_, 1);
    revert_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    revert_->setToolTip(QStringLiteral("Restore original traced vector glyph paths"));
    header->addWidget(revert_);
    column->addLayout(header);
    field_->setPlaceholderText(QStringLiteral("Text content"));
    field_->setFont(textFont(TextStyle::subheadline));
    field_->setText(QString::fromStdString(modelText_));
    column->addWidget(field_);
    // The picker calls this factory whenever it needs choices. By then picker_ is assigned, so
    // currentFont() reads the font the last present() set.
    picker_ = new SearchableFontPicker({}, [this] {
        const std::vector<std::string>& installed = vm_.availableSystemFonts();
        const std::vector<std::string> matched = matchedFontCandidates(node_.fontCandidates, installed);
        return fontChoices(matched, installed, picker_->currentFont().toStdString());
    });
    column->addWidget(picker_);

    // Every edit, not only Return, commits: the field has no submit action.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::string value = text.toStdString();
        // The original content travels with the override alongside the new text.
        vm_.setTextOverride(node_.index, value, node_.content);
        emit acted();
    });
    connect(revert_, &QPushButton::clicked, this, [this] {
        vm_.revertTextToPaths(node_.index);
        emit acted();
    });
    connect(picker_, &SearchableFontPicker::familyChosen, this, [this](const QString& family) {
        vm_.setTextFontOverride(node_.index, family.toStdString());
        emit acted();
    });
}

// An override for the node's index wins; without one, the committed text is the node's content.
std::string TextNodeEditRow::modelTextOf(const CandidateSessionState& state) const {
    const auto found = state.textOverrides.find(node_.index);
    return found != state.textOverrides.end() ? found->second : node_.content;
}

void TextNodeEditRow::present(const TextNodeInfo& node, const CandidateSessionState& state, bool busy) {
    node_ = node;
    const QString label = QString::fromStdString(textNodeLabel(node));
    label_->setText(label);
    field_->setAccessibleName(QStringLiteral("Text content for ") + label);
    picker_->setAccessibleName(QStringLiteral("Font family for ") + label);

    // The draft follows the committed text only when that changed by other means than typing.
    const std::string modelText = modelTextOf(state);
    // The draft is compared with the last committed text, not with the field. Typing "Hello!"
    // commits "Hello!", which the field already shows, so nothing is reset and the cursor stays
    // put. An Undo back to "Hello" differs from the field, so the field is rewritten.
    if (modelText != modelText_) {
        modelText_ = modelText;
        if (field_->text().toStdString() != modelText)
            field_->setText(QString::fromStdString(modelText));
    }

    revert_->setVisible(node.hasRetypeBackup);
    // The busy caption follows any revert in the view model, so every visible revert button shows
    // it. Enabled follows only the busy flag passed by the caller.
    revert_->setBusy(vm_.isRevertingText(), QStringLiteral("Reverting\u2026"), 4);
    revert_->setEnabled(!busy);

    // A font override for this index is passed on when present. Otherwise currentFontFamily
    // decides from the declared family and the matched and installed fonts.
    const auto fontOverride = state.fontOverrides.find(node.index);
    const std::optional<std::string> override =
        fontOverride != state.fontOverrides.end() ? std::optional<std::string>(fontOverride->second) : std::nullopt;
    const std::vector<std::string>& installed = vm_.availableSystemFonts();
    picker_->setCurrentFont(QString::fromStdString(
        currentFontFamily(override, node.fontFamily, matchedFontCandidates(node.fontCandidates, installed), installed)));
}

// The default frame painting is replaced by a rounded fill in the control background colour.
void TextNodeEditRow::paintEvent(QPaintEvent*) { paintRoundedFill(this, controlBackgroundColor()); }

}  // namespace qv::app::inspector
