/*
 * Runs one greedy decode of the prompt embeddings. A prefill over the whole prompt fills one
 * key/value cache per layer, and each later step feeds back only the last chosen token. Each loop
 * pass checks for cancellation, ends on the end-of-sequence token, keeps the token, lets the loop
 * guard end the run, reports progress and stops at the budget. The kept tokens, timings and stop
 * reason are then packed into a DecodedCandidate.
 */
#include "model/decode/fast_greedy_decode.h"

#include <optional>
#include <vector>

#include "model/decode/decode_timing.h"
#include "model/sampling/loop_guard.h"

namespace qv::model {

using timing::Clock;
using timing::secondsBetween;

namespace {

// Room reserved up front for the generated ids: a typical SVG answer fits.
constexpr std::int64_t kReservedTokens = 4096;

// The token the greedy head picks after the last position of hidden states [1, L, hidden].
std::int64_t greedyNext(const DecodeModel& m, const Tensor& hidden) {
    // The last position's row starts at last·width in the flat data; for example, L=5 and
    // width=4096 give an offset of 16384.
    const std::int64_t width = hidden.dim(2), last = hidden.dim(1) - 1;
    return m.greedyHead(hidden.data<float>() + last * width);
}

}  // namespace

const SamplingSettings& fastGreedySettings() {
    static const SamplingSettings settings{"fast_greedy", 0.0f, 1.0f, 0, 1.0f, std::nullopt};
    return settings;
}

DecodedCandidate decodeFastGreedy(const DecodeModel& m, const Tensor& promptEmbeds, std::int64_t maxTokens,
                                  const DecodeProgressCallback& onProgress, const std::stop_token& stop) {
    const auto& lm = m.model.languageModel();
    // The budget is counted against the tokenizer's prompt length, so promptEmbeds must hold that
    // many positions.
    const std::int64_t budget = decodeBudget(maxTokens, std::int64_t(m.tokenizer.promptTokenIDs.size()));

    LoopGuard guard;
    std::vector<std::int64_t> tokens;
    // Capping the reservation at kReservedTokens keeps a huge budget from allocating everything up
    // front.
    tokens.reserve(std::size_t(std::min(budget, kReservedTokens)));
    std::vector<TessalySVGKVCache> caches(std::size_t(lm.config().numHiddenLayers));
    const Clock::time_point t0 = Clock::now();
    std::optional<Clock::time_point> firstToken;
    Clock::time_point lastProgress = t0;
    // The loop assigns no other reason when it ends at the budget, so this starting value is the
    // reason left in that case.
    std::string stoppedReason = stop_reason::kMaxTokens;

    // Prefill, then one step per kept token.
    std::int64_t current = greedyNext(m, lm.forwardHidden(std::nullopt, promptEmbeds, &caches));
    // i counts the tokens decided so far, the prefill's included. Checking i against the budget
    // after keeping token i keeps at most budget tokens and skips the forward pass for a token
    // that would be dropped. With a budget of 1, only the prefill's token is kept.
    for (std::int64_t i = 1;; ++i) {
        throwIfCancelled(stop, true);
        const Clock::time_point now = Clock::now();
        // Set on the first pass, after the prefill, so the time to first token covers the prefill
        // and the first head choice.
        if (!firstToken)
            firstToken = now;
        // The end-of-sequence token is never kept and ends the loop before the guard sees it.
        if (current == m.tokenizer.eosTokenID) {
            stoppedReason = stop_reason::kEndOfSequence;
            break;
        }
        tokens.push_back(current);
        // The guard sees each token only after it is kept, so the token that trips it stays in the
        // text.
        if (guard.push(current)) {
            stoppedReason = stop_reason::loopGuard(guard.reason());
            break;
        }
        // The first kept token always reports; later events wait at least kProgressInterval. An
        // empty callback skips the whole text decode.
        if (onProgress && (secondsBetween(lastProgress, now) >= kProgressInterval || tokens.size() == 1)) {
            lastProgress = now;
            // The 1 ms floor keeps the rate finite right after the first token.
            const double seconds = std::max(secondsBetween(*firstToken, Clock::now()), 0.001);
            onProgress({"decoding", std::int64_t(tokens.size()), 1,
                        timing::round1(double(tokens.size()) / seconds), m.tokenizer.decode(tokens, false)});
        }
        if (i >= budget)
            break;
        // Only the new id goes in; the caches hold every earlier position.
        Tensor ids = Tensor::zeros(DType::I64, {1, 1});
        ids.mutableData<std::int64_t>()[0] = current;
        current = greedyNext(m, lm.forwardHidden(ids, std::nullopt, &caches));
    }

    const Clock::time_point end = Clock::now();
    DecodedCandidate candidate;
    candidate.settings = fastGreedySettings();
    candidate.rawText = m.tokenizer.decode(tokens, false);
    candidate.tokenCount = std::int64_t(tokens.size());
    candidate.ttftSeconds = timing::round4(secondsBetween(t0, firstToken.value_or(end)));
    // The microsecond floor gives the rate a nonzero divisor. A decode that keeps no tokens, such
    // as an immediate end of sequence, reports a rate of 0.
    const double decodeSeconds = firstToken ? std::max(secondsBetween(*firstToken, end), 0.000001) : 0.0;
    candidate.decodeSeconds = timing::round4(decodeSeconds);
    candidate.decodeTPS =
        decodeSeconds > 0 && !tokens.empty() ? timing::round2(double(tokens.size()) / decodeSeconds) : 0.0;
    candidate.stoppedReason = stoppedReason;
    return candidate;
}

}  // namespace qv::model
