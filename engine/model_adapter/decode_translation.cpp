/*
 * Converts between the pipeline's decoding records and the model's: sampling settings both ways,
 * and decoded candidates and progress events toward the pipeline. Each conversion fills the
 * target's fields by position in a brace list, so the lists depend on the member order of both
 * record types. Two neighbouring fields of the same type, such as temperature and topP, would swap
 * without any compile error.
 */
#include "engine/model_adapter/decode_translation.h"

#include <utility>

namespace qv {

model::SamplingSettings samplingSettings(const CandidateSpec& spec) {
    return {spec.name, spec.temperature, spec.topP, spec.topK, spec.repetitionPenalty, spec.seed};
}

// Keeps the input order, one row per spec, so row i belongs to spec i; an empty list gives an
// empty list.
std::vector<model::SamplingSettings> samplingSettings(const std::vector<CandidateSpec>& specs) {
    std::vector<model::SamplingSettings> rows;
    rows.reserve(specs.size());
    for (const CandidateSpec& spec : specs) rows.push_back(samplingSettings(spec));
    return rows;
}

CandidateSpec candidateSpec(const model::SamplingSettings& settings) {
    return {settings.name,        settings.temperature,       settings.topP,
            settings.topK,        settings.repetitionPenalty, settings.seed};
}

// Takes the candidate by value so its raw text and stop reason are moved rather than copied; the
// settings go back through candidateSpec.
RawDecodedCandidate rawDecodedCandidate(model::DecodedCandidate candidate) {
    return {candidateSpec(candidate.settings), std::move(candidate.rawText), candidate.tokenCount,
            candidate.ttftSeconds,             candidate.decodeSeconds,      candidate.decodeTPS,
            std::move(candidate.stoppedReason)};
}

// Each element of the by-value vector is moved out in order, and the emptied input is dropped on
// return.
std::vector<RawDecodedCandidate> rawDecodedCandidates(std::vector<model::DecodedCandidate> candidates) {
    std::vector<RawDecodedCandidate> out;
    out.reserve(candidates.size());
    for (model::DecodedCandidate& candidate : candidates) out.push_back(rawDecodedCandidate(std::move(candidate)));
    return out;
}

NativeDecodeProgress nativeDecodeProgress(const model::DecodeProgress& progress) {
    return {progress.stage, progress.tokens, progress.active, progress.tps, progress.rawPreview};
}

// The lambda captures onProgress by copy, so the returned callback stays valid after the caller's
// reference is gone.
model::DecodeProgressCallback decodeProgressCallback(const NativeDecodeProgressCallback& onProgress) {
    if (!onProgress)
        return {};
    return [onProgress](const model::DecodeProgress& progress) { onProgress(nativeDecodeProgress(progress)); };
}

}  // namespace qv
