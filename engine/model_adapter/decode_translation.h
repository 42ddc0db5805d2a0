#pragma once
// The pipeline's decoding vocabulary in the model's words and back: a candidate's sampling
// settings, a decoded candidate and a decode's progress. Every field carries over unchanged.

#include <vector>

#include "engine/pipeline/native_engine_protocol.h"
#include "model/decode/decode_records.h"
#include "model/sampling/sampling_settings.h"

namespace qv {

model::SamplingSettings samplingSettings(const CandidateSpec& spec);
std::vector<model::SamplingSettings> samplingSettings(const std::vector<CandidateSpec>& specs);
CandidateSpec candidateSpec(const model::SamplingSettings& settings);

RawDecodedCandidate rawDecodedCandidate(model::DecodedCandidate candidate);
std::vector<RawDecodedCandidate> rawDecodedCandidates(std::vector<model::DecodedCandidate> candidates);

NativeDecodeProgress nativeDecodeProgress(const model::DecodeProgress& progress);
// Each of the model's events handed on as the pipeline's. Empty stays empty, so the model
// builds no previews that nobody reads.
model::DecodeProgressCallback decodeProgressCallback(const NativeDecodeProgressCallback& onProgress);

}  // namespace qv
