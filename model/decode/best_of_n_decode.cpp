/*
 * Decodes several sampling candidates of one prompt as rows of one batch. run drives the call:
 * prefill runs the prompt once into the per-layer caches and copies its last hidden state to every
 * row, and startSeenMasks marks the prompt's tokens. Each loop turn then records the sampled
 * tokens and stops rows on end of sequence or the loop guard. It prunes stopped rows out of the
 * caches and active_, and calls step for the rest. active_ maps batch rows to candidate rows and
 * must keep the caches' row order; rowSeedings fixes each row's random state beforehand.
 */
#include "model/decode/best_of_n_decode.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "model/decode/decode_timing.h"
#include "model/sampling/loop_guard.h"
#include "model/sampling/token_sampler.h"

namespace qv::model {

using timing::Clock;
using timing::secondsBetween;

namespace {

// Everything one candidate carries through the call.
struct Row {
    // Points into the caller's settings vector, which must outlive the decoder.
    const SamplingSettings* settings = nullptr;
    // Present only when rowSeedings gave the row a random state, that is for a temperature above
    // 0.
    std::optional<RowRandomState> randomState;
    // Present only for rows whose repetition penalty is not 1; one flag per vocabulary id.
    std::optional<std::vector<bool>> seen;
    LoopGuard guard;
    // Sampled tokens; the end-of-sequence token is never appended.
    std::vector<std::int64_t> tokens;
    std::optional<Clock::time_point> firstToken, finished;
    // Kept when the row reaches the token budget, since only end of sequence and the loop guard
    // overwrite it.
    std::string stoppedReason = stop_reason::kMaxTokens;
};

class BatchDecoder {
  public:
    // One Row per settings entry, in the same order; a row with a random state but no seed is
    // keyed from the clock.
    BatchDecoder(const DecodeModel& m, const std::vector<SamplingSettings>& settings) : m_(m) {
        const std::vector<RowSeeding> seedings = rowSeedings(settings);
        rows_.resize(settings.size());
        for (std::size_t s = 0; s < settings.size(); ++s) {
            rows_[s].settings = &settings[s];
            if (seedings[s].hasRandomState)
                rows_[s].randomState =
                    seedings[s].seed ? RowRandomState(*seedings[s].seed) : RowRandomState::fromClock();
        }
    }

    BestOfNRows run(const Tensor& promptEmbeds, std::int64_t maxTokens,
                    const DecodeProgressCallback& onProgress, const std::stop_token& stop);

  private:
    // The last prompt position's hidden state once per row, [rows, hidden].
    std::vector<float> prefill(const Tensor& promptEmbeds);
    void startSeenMasks();
    // One token per active row from hidden states [rows, hidden] of the rows' last positions.
    std::vector<std::int64_t> sampleActive(const float* hidden);
    std::vector<std::int64_t> step(const std::vector<std::int64_t>& tokens);
    void report(const DecodeProgressCallback& onProgress, std::int64_t continuing,
                std::optional<std::size_t> firstContinuing, Clock::time_point now);
    DecodedCandidate result(const Row& row, Clock::time_point end) const;

    const DecodeModel& m_;
    std::vector<Row> rows_;
    std::vector<std::size_t> active_;  // candidate positions of the batch rows, in row order
    std::vector<TessalySVGKVCache> caches_;
    Clock::time_point t0_;
};

// The prompt runs as a single batch row and the caches are replicated afterwards, so the prompt
// costs one forward pass whatever the row count. With 3 rows and width 1280 the result holds 3840
// floats, three copies of the last position.
std::vector<float> BatchDecoder::prefill(const Tensor& promptEmbeds) {
    const auto& lm = m_.model.languageModel();
    const Tensor hidden = lm.forwardHidden(std::nullopt, promptEmbeds, &caches_);
    const std::int64_t width = hidden.dim(2), n = std::int64_t(rows_.size());
    // Offset in floats of the last prompt position in batch row 0.
    const float* last = hidden.data<float>() + (hidden.dim(1) - 1) * width;
    if (n > 1)
        for (auto& cache : caches_) cache.replicate(n);
    std::vector<float> replicated(std::size_t(n * width));
    for (std::int64_t r = 0; r < n; ++r)
        std::memcpy(replicated.data() + r * width, last, std::size_t(width) * 4);
    return replicated;
}

// The first row needing a mask builds it from the prompt ids inside [0, vocab) and later rows copy
// that start, so nothing is built when every penalty is 1.
void BatchDecoder::startSeenMasks() {
    const std::int64_t vocab = m_.model.languageModel().lmHead().outputs();
    std::optional<std::vector<bool>> start;
    for (Row& row : rows_) {
        if (row.settings->repetitionPenalty == 1.0f)
            continue;
        if (!start) {
            start.emplace(std::size_t(vocab), false);
            for (std::int64_t id : m_.tokenizer.promptTokenIDs)
                if (id >= 0 && id < vocab)
                    (*start)[std::size_t(id)] = true;
        }
        row.seen = start;
    }
}

// Hidden rows follow active_, so the k-th returned token belongs to candidate active_[k].
std::vector<std::int64_t> BatchDecoder::sampleActive(const float* hidden) {
    const Linear& head = m_.model.languageModel().lmHead();
    // A lone greedy row without penalty takes greedyHead and skips computing the full logits.
    if (active_.size() == 1) {
        const SamplingSettings& settings = *rows_[active_[0]].settings;
        if (settings.temperature == 0.0f && settings.repetitionPenalty == 1.0f)
            return {m_.greedyHead(hidden)};
    }
    const std::int64_t count = std::int64_t(active_.size()), vocab = head.outputs();
    std::vector<float> logits(std::size_t(count * vocab));
    head.forward(hidden, count, logits.data());
    std::vector<SVGTokenSampler::RowToSample> batch;
    for (std::size_t k : active_) {
        Row& row = rows_[k];
        batch.push_back({row.settings, row.seen ? &*row.seen : nullptr, row.randomState ? &*row.randomState : nullptr});
    }
    return SVGTokenSampler::sampleRows(logits, batch);
}

// tokens holds one id per active row in active_ order; the caches must already be pruned to those
// rows, so the output is read as [rows, hidden].
std::vector<std::int64_t> BatchDecoder::step(const std::vector<std::int64_t>& tokens) {
    const auto& lm = m_.model.languageModel();
    Tensor ids = Tensor::zeros(DType::I64, {std::int64_t(tokens.size()), 1});
    std::copy(tokens.begin(), tokens.end(), ids.mutableData<std::int64_t>());
    const Tensor hidden = lm.forwardHidden(ids, std::nullopt, &caches_);
    return sampleActive(hidden.data<float>());
}

void BatchDecoder::report(const DecodeProgressCallback& onProgress, std::int64_t continuing,
                          std::optional<std::size_t> firstContinuing, Clock::time_point now) {
    // total includes finished rows' tokens; elapsed time is floored at 1 ms so the first report
    // cannot divide by zero.
    std::int64_t total = 0;
    for (const Row& row : rows_) total += std::int64_t(row.tokens.size());
    const double tps = timing::round1(double(total) / std::max(secondsBetween(t0_, now), 0.001));
    // firstContinuing is dereferenced unchecked; the only caller passes a candidate index.
    onProgress(
        {"decoding", total, continuing, tps, m_.tokenizer.decode(rows_[*firstContinuing].tokens, false)});
}

BestOfNRows BatchDecoder::run(const Tensor& promptEmbeds, std::int64_t maxTokens,
                              const DecodeProgressCallback& onProgress, const std::stop_token& stop) {
    // The loop's i counts tokens sampled per row, so a budget of 3 lets a row keep at most 3.
    const std::int64_t budget = decodeBudget(maxTokens, std::int64_t(m_.tokenizer.promptTokenIDs.size()));
    t0_ = Clock::now();
    // One cache per decoder layer must exist before prefill writes into them.
    caches_.resize(std::size_t(m_.model.languageModel().config().numHiddenLayers));
    for (std::size_t s = 0; s < rows_.size(); ++s) active_.push_back(s);

    const std::vector<float> lastPositions = prefill(promptEmbeds);
    // The prompt's tokens are seen before the first token is sampled: the repetition penalty
    // holds from the first step on.
    startSeenMasks();
    std::vector<std::int64_t> next = sampleActive(lastPositions.data());
    Clock::time_point lastStep = t0_, lastProgress = t0_;
    throwIfCancelled(stop, true);
    for (std::int64_t i = 1;; ++i) {
        // The current tokens count as seen before the next ones are sampled.
        for (std::size_t k = 0; k < active_.size(); ++k) {
            Row& row = rows_[active_[k]];
            // Ids outside the mask's range are not marked.
            if (row.seen && next[k] >= 0 && next[k] < std::int64_t(row.seen->size()))
                (*row.seen)[std::size_t(next[k])] = true;
        }
        const Clock::time_point now = lastStep = Clock::now();
        std::vector<std::size_t> continuing;
        std::vector<std::int64_t> continuingTokens;
        for (std::size_t k = 0; k < active_.size(); ++k) {
            Row& row = rows_[active_[k]];
            const std::int64_t token = next[k];
            // Set at the row's first sampled token, so ttft covers prefill and the first sampling.
            if (!row.firstToken)
                row.firstToken = now;
            if (token == m_.tokenizer.eosTokenID) {
                row.stoppedReason = stop_reason::kEndOfSequence;
                row.finished = now;
                continue;
            }
            row.tokens.push_back(token);
            if (row.guard.push(token)) {
                row.stoppedReason = stop_reason::loopGuard(row.guard.reason());
                row.finished = now;
                continue;
            }
            continuing.push_back(k);
            continuingTokens.push_back(token);
        }
        if (onProgress && !continuing.empty() &&
            (i == 1 || secondsBetween(lastProgress, now) >= kProgressInterval)) {
            lastProgress = now;
            report(onProgress, std::int64_t(continuing.size()), active_[continuing.front()], now);
        }
        // The budget check follows the recording, so the last sampled token is kept.
        if (continuing.empty() || i >= budget)
            break;
        // Pruning keeps batch positions in order, so caches, active_ and the next step's tokens
        // stay aligned: active_ {0,1,2} with continuing {0,2} becomes {0,2}, and the caches keep
        // rows 0 and 2.
        if (continuing.size() < active_.size()) {
            std::vector<std::int64_t> keep(continuing.begin(), continuing.end());
            for (auto& cache : caches_) cache.prune(keep);
            std::vector<std::size_t> order;
            for (std::size_t k : continuing) order.push_back(active_[k]);
            active_ = std::move(order);
        }
        next = step(continuingTokens);
        throwIfCancelled(stop, true);
    }

    // Rows stopped by the budget end at the last step's time.
    for (Row& row : rows_)
        if (!row.finished)
            row.finished = lastStep;
    const Clock::time_point end = Clock::now();
    BestOfNRows out;
    for (const Row& row : rows_) out.candidates.push_back(result(row, end));
    out.decodeWallSeconds = timing::round4(secondsBetween(t0_, end));
    return out;
}

DecodedCandidate BatchDecoder::result(const Row& row, Clock::time_point end) const {
    // Decode time runs from the first token to the row's finish, floored at 1 µs; a row with no
    // tokens keeps the candidate's default rate and duration.
    const Clock::time_point first = row.firstToken.value_or(end), last = row.finished.value_or(end);
    DecodedCandidate c;
    c.settings = *row.settings;
    c.rawText = m_.tokenizer.decode(row.tokens, false);
    c.tokenCount = std::int64_t(row.tokens.size());
    // Measured from the call's start, prefill included.
    c.ttftSeconds = timing::round4(secondsBetween(t0_, first));
    if (!row.tokens.empty()) {
        const double seconds = std::max(secondsBetween(first, last), 0.000001);
        c.decodeSeconds = timing::round4(seconds);
        c.decodeTPS = timing::round2(double(row.tokens.size()) / seconds);
    }
    c.stoppedReason = row.stoppedReason;
    return c;
}

}  // namespace

// The fallback seed is the first seed in the list even when its row is greedy. Three rows at
// temperature 0.8 with seeds none, 7, none get 7+0=7, 7 and 7+2=9.
std::vector<RowSeeding> rowSeedings(const std::vector<SamplingSettings>& rows) {
    std::optional<std::uint64_t> firstSeed;
    for (const SamplingSettings& row : rows)
        if (row.seed) {
            firstSeed = row.seed;
            break;
        }
    std::vector<RowSeeding> seedings(rows.size());
    for (std::size_t s = 0; s < rows.size(); ++s) {
        // A temperature of 0, below 0 or NaN gets no random state.
        if (!(rows[s].temperature > 0))
            continue;
        seedings[s].hasRandomState = true;
        if (rows[s].seed)
            seedings[s].seed = std::uint32_t(*rows[s].seed);
        else if (firstSeed)
            seedings[s].seed = std::uint32_t(*firstSeed + s);
    }
    return seedings;
}

BestOfNRows decodeBestOfN(const DecodeModel& m, const Tensor& promptEmbeds,
                          const std::vector<SamplingSettings>& rows, std::int64_t maxTokens,
                          const DecodeProgressCallback& onProgress, const std::stop_token& stop) {
    if (rows.empty())
        throw std::invalid_argument("Best-of-N decoding needs at least one candidate.");
    BatchDecoder decoder(m, rows);
    return decoder.run(promptEmbeds, maxTokens, onProgress, stop);
}

}  // namespace qv::model
