/*
 * Implements the cursor's reads over one serialised string. Each call checks that the expected
 * kind of markup begins at position_, returns a view of it into markup_ and moves position_ just
 * past it. Any mismatch, or running off the end, goes to failToFollow, which throws
 * std::runtime_error, so a caller either gets exactly the node's text or an exception. The
 * returned views point into the caller's string and hold only while that string lives unchanged.
 */
#include "engine/export/serialized_markup_cursor.h"

#include <stdexcept>

namespace qv::separations {
namespace {

[[noreturn]] void failToFollow() {
    throw std::runtime_error("Colour separations could not follow the document's serialised markup.");
}

}  // namespace

// Attribute values escape '>', but a namespace name is written as it stands, in quotes:
// the tag ends at the first '>' outside quotes.
std::string_view SerializedMarkupCursor::startTag() {
    // The cursor must sit exactly on the tag's '<'; nothing is skipped to find it.
    if (position_ >= markup_.size() || markup_[position_] != '<') failToFollow();
    // The quote character now open, or 0 outside quotes; a '>' inside quotes, as in xmlns="a>b",
    // does not end the tag.
    char quote = 0;
    for (std::size_t at = position_ + 1; at < markup_.size(); ++at) {
        const char c = markup_[at];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            const std::string_view tag = std::string_view(markup_).substr(position_, at + 1 - position_);
            position_ = at + 1;
            return tag;
        }
    }
    failToFollow();
}

void SerializedMarkupCursor::skip(std::string_view expected) {
    // A remainder shorter than expected compares unequal and fails here instead of stepping past
    // the end.
    if (markup_.compare(position_, expected.size(), expected) != 0) failToFollow();
    position_ += expected.size();
}

std::string_view SerializedMarkupCursor::takeThrough(std::string_view end) {
    const std::size_t found = markup_.find(end, position_);
    if (found == std::string::npos) failToFollow();
    // The taken text includes the terminator: for "<!-- a -->" it runs through "-->", and
    // position_ lands just after it.
    const std::string_view taken = std::string_view(markup_).substr(position_, found + end.size() - position_);
    position_ = found + end.size();
    return taken;
}

std::string_view SerializedMarkupCursor::nonElement(XMLNode::Kind kind) {
    auto startsWith = [&](std::string_view opening) { return markup_.compare(position_, opening.size(), opening) == 0; };
    switch (kind) {
    case XMLNode::Kind::Text: {  // '<' is always escaped in text, so the next one ends it
        const std::size_t end = markup_.find('<', position_);
        if (end == std::string::npos) failToFollow();
        const std::string_view text = std::string_view(markup_).substr(position_, end - position_);
        // The cursor stops on the '<' itself, ready for the next tag; text with no '<' after it
        // fails, so text cannot end the markup.
        position_ = end;
        return text;
    }
    case XMLNode::Kind::CData:
        if (!startsWith("<![CDATA[")) failToFollow();
        // The prefix check only confirms the kind; takeThrough then searches from the cursor for
        // the first terminator.
        return takeThrough("]]>");
    case XMLNode::Kind::Comment:
        if (!startsWith("<!--")) failToFollow();
        return takeThrough("-->");
    case XMLNode::Kind::ProcessingInstruction:
        if (!startsWith("<?")) failToFollow();
        return takeThrough("?>");
    default: failToFollow();
    }
}

}  // namespace qv::separations
