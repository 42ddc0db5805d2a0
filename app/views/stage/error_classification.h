#pragma once
// How the stage reads an engine's error text: whether it is about the missing on-device model or
// a fault of the local engine, which friendly sentence stands in for a known raw error, and
// whether a failed trace should offer the model download. Every test is a plain substring search
// in the fully lower-cased text.

#include <QString>

namespace qv::app::ErrorClassification {

// "checkpoint", "not downloaded" or "download the model".
bool isMissingModel(const QString& message);
// A fault of the engine or its connection, unless the model is missing.
bool isEngineFault(const QString& message);
// The friendly sentence for a known raw error; otherwise the message unchanged.
QString displayMessage(const QString& message);
// A failed trace whose message names the model, its weights, a checkpoint or a download.
bool isModelIssue(const QString& message);

}  // namespace qv::app::ErrorClassification
