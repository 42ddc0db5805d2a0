#include "app/views/stage/error_classification.h"

#include <array>
#include <initializer_list>

namespace qv::app::ErrorClassification {
namespace {

bool containsAny(const QString& message, std::initializer_list<const char*> phrases) {
    const QString lower = message.toLower();
    for (const char* phrase : phrases)
        if (lower.contains(QLatin1String(phrase)))
            return true;
    return false;
}

struct FriendlyText {
    std::initializer_list<const char*> phrases;
    const char* sentence;
};

// In order; the first rule that matches speaks for the message. This engine raises no colour-
// matching dimension error, so there is no rule for one: a message that merely mentions shapes
// keeps its own text.
const std::array<FriendlyText, 3> kFriendlyTexts{{
    {{"connection refused", "could not connect", "not ready"},
     "Local vector engine isn't responding yet. Click Restart Engine to reconnect."},
    {{"timed out"}, "Tracing took longer than expected. Try Fast mode or Vurur Arizu for complex artwork."},
    {{"invalid image", "cannot identify image"}, "Couldn't read this image file. Try saving it as a standard PNG or JPEG."},
}};

}  // namespace

bool isMissingModel(const QString& message) {
    return containsAny(message, {"checkpoint", "not downloaded", "download the model"});
}

bool isEngineFault(const QString& message) {
    if (isMissingModel(message))
        return false;
    return containsAny(message, {"connection", "engine", "socket", "not ready", "timed out", "mlx", "bridge"});
}

QString displayMessage(const QString& message) {
    for (const FriendlyText& rule : kFriendlyTexts)
        if (containsAny(message, rule.phrases))
            return QString::fromUtf8(rule.sentence);
    return message;
}

bool isModelIssue(const QString& message) {
    return containsAny(message, {"model", "weight", "checkpoint", "download"});
}

}  // namespace qv::app::ErrorClassification
