// The on-device model on the CPU at its default geometry with random q8 weights made in
// memory. Every figure is held against a limit measured in the same run, right after the
// figure itself, so that both meet the same load on a shared machine:
// - read bandwidth: all pool threads summing a buffer far larger than the caches;
// - quantised matrix-vector products at the decoder's shapes: share of that bandwidth;
// - one-row decoding with the greedy head: tokens/s against bandwidth ÷ bytes read per token;
// - encoding one 1024 × 1024 view (both encoders and the projector), and the real 2048 × 2048
//   canvas with the prompt laid out as a decode starts: matrix FLOP rate against the sgemm
//   rate on the pool (goal for the canvas: at least half of it, as the median of interleaved
//   repetitions).
// The model needs about 4 GB; the first benchmark that needs it builds it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/model_sgemm_rate.h"
#include "bench/spread.h"
#include "model/greedy_head.h"
#include "model/prompt/prompt_embeddings.h"
#include "model/tensor/quantized.h"
#include "model/tensor/thread_pool.h"
#include "model/tensor/weight_matrix.h"
#include "model/tessaly_svg_model.h"
#include "model/weights/random_checkpoint.h"

namespace {

using namespace qv::model;

constexpr QuantizationSpec kQ8{8, 64};
// Bytes a q8 weight costs: one packed byte plus an F32 scale and offset per group of 64.
constexpr double kQ8BytesPerWeight = 1.0 + 8.0 / 64.0;
// The 4-bit screen of the greedy head: half a byte plus a scale and offset per 32 (q8 layer).
constexpr double kScreenBytesPerWeight = 0.5 + 8.0 / 32.0;
// Large enough that no cache level holds it.
constexpr std::size_t kBandwidthBytes = std::size_t(1) << 30;

// ---- limits measured in this run ----------------------------------------------------------

double measureReadBandwidth() {
    ThreadPool& pool = ThreadPool::shared();
    const std::size_t count = kBandwidthBytes / sizeof(float);
    // Filled once: faulting in a gigabyte takes longer than the measurement.
    static const std::vector<float> data(count, 1.0f);
    const std::int64_t tasks = pool.threadCount() * 4;
    std::vector<double> sums(static_cast<std::size_t>(tasks));
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        pool.parallelFor(tasks, [&](std::int64_t t) {
            const std::size_t begin = count / std::size_t(tasks) * std::size_t(t),
                              end = begin + count / std::size_t(tasks);
            float lanes[16] = {};
            for (std::size_t i = begin; i < end; i += 16)
                for (int j = 0; j < 16; ++j) lanes[j] += data[i + std::size_t(j)];
            double s = 0;
            for (float v : lanes) s += v;
            sums[std::size_t(t)] = s;
        });
        benchmark::DoNotOptimize(sums.data());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, double(kBandwidthBytes) / seconds);
    }
    return best;
}

double sgemmRate() {
    // The shape of the first encoder's qkv projection over a 1024 view.
    return bench::measureSgemmRate(4096, 2304, 768);
}

void BM_ReadBandwidth(benchmark::State& state) {
    for (auto _ : state) state.counters["GB_per_s"] = measureReadBandwidth() / 1e9;
}
BENCHMARK(BM_ReadBandwidth)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SgemmRate(benchmark::State& state) {
    for (auto _ : state) state.counters["GFLOP_per_s"] = sgemmRate() / 1e9;
}
BENCHMARK(BM_SgemmRate)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- quantised matrix-vector products ------------------------------------------------------

// One decoder shape, stacked into enough copies to outgrow the caches, read in turn.
void BM_QuantizedMatvec(benchmark::State& state) {
    const std::int64_t rows = state.range(0), cols = state.range(1);
    const std::int64_t copies = std::max<std::int64_t>(1, (std::int64_t(512) << 20) / (rows * cols));
    std::vector<float> w(static_cast<std::size_t>(rows * cols));
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = float(int(i * 2654435761u % 255) - 127) / 127.0f;
    const QuantizedMatrix one = quantizeMatrix(w.data(), rows, cols, kQ8.bits, kQ8.groupSize);
    std::vector<WeightMatrix> matrices;
    for (std::int64_t i = 0; i < copies; ++i) {
        QuantizedMatrix copy = one;
        copy.packed = one.packed.clone();
        matrices.emplace_back(std::move(copy));
    }
    std::vector<float> x(static_cast<std::size_t>(cols), 0.01f), y(static_cast<std::size_t>(rows));
    std::size_t next = 0;
    for (auto _ : state) {
        multiplyTransposed(matrices[next], x.data(), 1, y.data());
        next = (next + 1) % matrices.size();
        benchmark::DoNotOptimize(y.data());
    }
    const double bytes = double(rows * cols) * kQ8BytesPerWeight;
    state.SetBytesProcessed(std::int64_t(bytes * double(state.iterations())));
    state.counters["share_of_bandwidth"] =
        benchmark::Counter(bytes / measureReadBandwidth(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QuantizedMatvec)
    ->Args({1280, 1280})    // attention projections
    ->Args({6848, 1280})    // dense gate and up
    ->Args({1280, 6848})    // dense down
    ->Args({896, 1280})     // one expert's gate and up
    ->Args({1280, 896})     // one expert's down
    ->Args({129280, 1280})  // output layer
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// ---- the model --------------------------------------------------------------------------

TessalySVGModel& defaultModel() {
    static const std::unique_ptr<TessalySVGModel> model = [] {
        auto m = std::make_unique<TessalySVGModel>(TessalySVGModelConfig{});
        m->quantize(kQ8);
        RandomCheckpointOptions options;
        options.quantization = kQ8;
        m->loadTensors(randomCheckpointTensors(*m, options));
        return m;
    }();
    return *model;
}

// Weight bytes one decoding step reads: every layer's attention, the dense block or the
// chosen and shared experts with the router, the embedding row and the greedy screen.
double bytesPerToken(const TessalySVGModelConfig::TextConfig& c) {
    const double h = double(c.hiddenSize), d = double(c.headDim());
    double weights = 0, plainBytes = 0;
    for (std::int64_t layer = 0; layer < c.numHiddenLayers; ++layer) {
        weights += h * d * double(2 * c.numAttentionHeads + 2 * c.numKeyValueHeads);
        if (isMixtureOfExpertsLayer(c, layer)) {
            weights += 3.0 * h * double(c.moeIntermediateSize) *
                       double(c.numExpertsPerTok + std::max<std::int64_t>(0, c.nSharedExperts));
            plainBytes += 4.0 * h * double(c.nRoutedExperts);
        } else {
            weights += 3.0 * h * double(c.intermediateSize);
        }
    }
    weights += h;  // the embedding row
    return weights * kQ8BytesPerWeight + plainBytes + double(c.vocabSize) * h * kScreenBytesPerWeight;
}

// One row decoding with the greedy head after a short prompt: the step's cost hardly depends on
// the positions already cached.
class GreedyRow {
  public:
    explicit GreedyRow(const TessalySVGModel& model)
        : lm_(model.languageModel()), caches_(static_cast<std::size_t>(lm_.config().numHiddenLayers)) {
        const auto& config = lm_.config();
        Tensor prompt = Tensor::zeros(DType::I64, {1, 64});
        for (std::int64_t i = 0; i < 64; ++i) prompt.mutableData<std::int64_t>()[i] = i * 977 % config.vocabSize;
        const Tensor hidden = lm_.forwardHidden(prompt, std::nullopt, &caches_);
        token_ = head()(hidden.leadingRange(0, 1).reshaped({64, config.hiddenSize}).leadingRange(63, 64));
    }
    // One token; returns the rows whose exact logits the head computed.
    std::int64_t step() {
        Tensor ids = Tensor::zeros(DType::I64, {1, 1});
        ids.mutableData<std::int64_t>()[0] = token_;
        const Tensor hidden = lm_.forwardHidden(ids, std::nullopt, &caches_);
        const GreedyHead::Choice choice = head().choose(hidden.data<float>());
        token_ = choice.token;
        return choice.exactRows;
    }
    // Weight bytes a step read, with the exact rows of `exactRows` per step on average.
    double bytesPerStep(double exactRows) const {
        return bytesPerToken(lm_.config()) + exactRows * double(lm_.config().hiddenSize) * kQ8BytesPerWeight;
    }

  private:
    const GreedyHead& head() const {
        static const GreedyHead greedy(lm_.lmHead());
        return greedy;
    }
    const DeepseekLanguageModel& lm_;
    std::vector<TessalySVGKVCache> caches_;
    std::int64_t token_ = 0;
};

void BM_DecoderTokenGreedy(benchmark::State& state) {
    GreedyRow row(defaultModel());
    double exactRows = 0;
    for (auto _ : state) exactRows += double(row.step());
    // The rows whose exact logits the head computed are read too (random weights give the
    // screen little to separate, so many rows pass it).
    exactRows /= double(state.iterations());
    const double bytes = row.bytesPerStep(exactRows);
    state.counters["exact_rows"] = exactRows;
    state.counters["tokens_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB_per_token"] = bytes / 1e6;
    state.counters["share_of_bandwidth_limit"] =
        benchmark::Counter(bytes / measureReadBandwidth(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecoderTokenGreedy)->Iterations(48)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same step against its limit in interleaved repetitions: a run of tokens, then the read
// bandwidth, then the next run, each ratio taken within its repetition. Goal: the median
// repetition reaches half of bandwidth ÷ bytes read per token.
void BM_DecoderTokenGreedyAgainstLimit(benchmark::State& state) {
    constexpr int kRepetitions = 7;
    constexpr int kTokensPerRepetition = 16;
    std::vector<double> shares, rates;
    for (auto _ : state) {
        for (int r = 0; r < kRepetitions; ++r) {
            GreedyRow row(defaultModel());
            double exactRows = 0;
            const auto start = std::chrono::steady_clock::now();
            for (int t = 0; t < kTokensPerRepetition; ++t) exactRows += double(row.step());
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double rate = kTokensPerRepetition / seconds;
            rates.push_back(rate);
            shares.push_back(rate / (measureReadBandwidth() / row.bytesPerStep(exactRows / kTokensPerRepetition)));
        }
    }
    qv::bench::reportSpread(state, "share_of_limit", shares);
    qv::bench::reportSpread(state, "tokens_per_s", rates);
    state.counters["goal"] = 0.5;
}
BENCHMARK(BM_DecoderTokenGreedyAgainstLimit)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Matrix FLOPs of encoding a view of side n: every matrix product of both encoders and
// the projector as this code runs them (windowed blocks on their padded windows).
double encoderMatrixFlops(const TessalySVGModelConfig& config, std::int64_t side) {
    const auto& sam = config.visionConfig.width.sam;
    const auto& clip = config.visionConfig.width.clip;
    const double w = double(sam.width), grid = double(side / sam.patchSize), tokens = grid * grid;
    const double ws = double(sam.windowSize), padded = std::ceil(grid / ws) * ws,
                 windowTokens = padded * padded;
    double flops = 2.0 * tokens * double(sam.patchSize * sam.patchSize * 3) * w;
    for (std::int64_t i = 0; i < sam.layers; ++i) {
        const bool global = std::count(sam.globalAttnIndexes.begin(), sam.globalAttnIndexes.end(), i) > 0;
        const double attnTokens = global ? tokens : windowTokens;
        const double keys = global ? tokens : ws * ws;
        flops += 2.0 * attnTokens * 4.0 * w * w + 2.0 * tokens * 8.0 * w * w;
        flops += 4.0 * attnTokens * keys * w;
    }
    const double o = double(sam.outChans), d1 = double(sam.firstDownsampleChans()),
                 d2 = double(sam.finalOutChans());
    flops += 2.0 * tokens * w * o + 2.0 * tokens * 9.0 * o * o;
    flops += 2.0 * (tokens / 4) * 9.0 * o * d1 + 2.0 * (tokens / 16) * 9.0 * d1 * d2;
    const double t = tokens / 16 + 1, cw = double(clip.width), ci = double(clip.intermediateSize);
    flops += double(clip.layers) * (2.0 * t * (4.0 * cw * cw + 2.0 * cw * ci) + 4.0 * t * t * cw);
    flops +=
        2.0 * (tokens / 16) * double(config.projectorConfig.inputDim) * double(config.projectorConfig.nEmbed);
    return flops;
}

void BM_EncodeView1024(benchmark::State& state) {
    const TessalySVGModel& model = defaultModel();
    const std::int64_t side = 1024;
    Tensor pixels = Tensor::floats({1, side, side, 3});
    float* p = pixels.mutableData<float>();
    for (std::int64_t i = 0; i < pixels.numel(); ++i) p[i] = float(i % 255) / 127.5f - 1.0f;
    for (auto _ : state) {
        const Tensor sam = model.samModel()(pixels);
        const Tensor clip = model.visionModel()(pixels, sam);
        const std::int64_t positions = sam.dim(1) * sam.dim(2), cw = clip.dim(2), sw = sam.dim(3);
        Tensor joined = Tensor::floats({1, positions, cw + sw});
        for (std::int64_t i = 0; i < positions; ++i) {
            std::copy_n(clip.data<float>() + (i + 1) * cw, cw, joined.mutableData<float>() + i * (cw + sw));
            std::copy_n(sam.data<float>() + i * sw, sw, joined.mutableData<float>() + i * (cw + sw) + cw);
        }
        benchmark::DoNotOptimize(model.projector()(joined).raw());
    }
    const double flops = encoderMatrixFlops(model.config(), side);
    state.counters["GFLOP"] = flops / 1e9;
    state.counters["share_of_sgemm_rate"] =
        benchmark::Counter(flops / sgemmRate(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EncodeView1024)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The whole canvas as a decode sees it: normalised, both encoders and the projector at 2048,
// the image features laid into a prompt of the default length. A canvas, then the sgemm rate,
// then the next canvas, each share taken within its repetition: the median is the figure.
void BM_EncodeCanvas2048(benchmark::State& state) {
    constexpr int kRepetitions = 3;
    const TessalySVGModel& model = defaultModel();
    std::vector<std::uint8_t> canvas(prompt_layout::kCanvasBytes);
    for (std::size_t i = 0; i < canvas.size(); ++i) canvas[i] = std::uint8_t(i * 2654435761u >> 24);
    const std::int64_t vocab = model.config().languageConfig.vocabSize;
    std::vector<std::int64_t> ids(std::size_t(prompt_layout::kSuffixStart + 2));
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = std::int64_t(i * 977) % vocab;
    const double flops = encoderMatrixFlops(model.config(), prompt_layout::kCanvasSide);
    std::vector<double> rates, shares;
    for (auto _ : state) {
        for (int r = 0; r < kRepetitions; ++r) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(buildPromptEmbeddings(model, ids, canvas.data()).raw());
            const double rate =
                flops / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            rates.push_back(rate / 1e9);
            shares.push_back(rate / sgemmRate());
        }
    }
    state.counters["GFLOP"] = flops / 1e9;
    qv::bench::reportSpread(state, "GFLOP_per_s", rates);
    qv::bench::reportSpread(state, "share_of_sgemm_rate", shares);
    state.counters["goal"] = 0.5;
}
BENCHMARK(BM_EncodeCanvas2048)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
