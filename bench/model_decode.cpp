// Both decodes of the on-device model at its default geometry, with random q8 weights
// made in memory. Every figure is held against a limit measured in the same run:
// - the prefill of the 1,060-position prompt: its matrix FLOP rate against sgemm on the pool;
// - the fast decode's tokens/s against the bare decoder step plus greedy head;
// - best-of-N with the three default candidates, all rows' tokens counted, against the
//   fast decode's tokens/s, once and as the median of interleaved repetitions (goal 1.5).
// The decodes are kept below 28 tokens so that no loop rule can end them early, and the
// end-of-sequence id is one the random model practically never picks. The model needs
// about 4 GB; the first benchmark that needs it builds it.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/model_adapter/decode_translation.h"
#include "model/decode/best_of_n_decode.h"
#include "model/decode/fast_greedy_decode.h"
#include "model/decode/memory_housekeeping.h"
#include "bench/model_sgemm_rate.h"
#include "bench/spread.h"
#include "model/greedy_head.h"
#include "model/tensor/weight_matrix.h"
#include "model/tessaly_svg_model.h"
#include "model/tokenizer/byte_level_tokenizer.h"
#include "model/weights/random_checkpoint.h"

namespace {

using namespace qv;
using namespace qv::model;

constexpr QuantizationSpec kQ8{8, 64};
// Tokens per measured decode: under the single-token loop limit of 28.
constexpr std::int64_t kDecodeTokens = 24;
constexpr std::int64_t kPromptPositions = 1060;

struct Fixture {
    std::unique_ptr<TessalySVGModel> model;
    std::unique_ptr<ByteLevelTokenizer> tokenizer;
    std::unique_ptr<GreedyHead> head;
    Tensor prompt;
    DecodeModel decodeModel() const { return {*model, *tokenizer, *head}; }
};

std::unique_ptr<ByteLevelTokenizer> benchTokenizer(std::int64_t eos) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("qv_bench_tokenizer_" + std::to_string(::getpid()) + ".json");
    const nlohmann::json added =
        nlohmann::json::array({{{"id", 0},
                                {"content",
                                 "<\xEF\xBD\x9C"
                                 "begin\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>"},
                                {"special", true}},
                               {{"id", eos},
                                {"content",
                                 "<\xEF\xBD\x9C"
                                 "end\xE2\x96\x81of\xE2\x96\x81sentence\xEF\xBD\x9C>"},
                                {"special", true}},
                               {{"id", 2}, {"content", "<image>"}, {"special", true}}});
    std::ofstream(file) << nlohmann::json{
        {"model", {{"vocab", {{"\xC4\xA0SVG", 3}, {":", 4}}}}},
        {"added_tokens",
         added}}.dump();
    auto tokenizer = std::make_unique<ByteLevelTokenizer>(file);
    std::filesystem::remove(file);
    return tokenizer;
}

const Fixture& fixture() {
    static const std::unique_ptr<Fixture> f = [] {
        auto out = std::make_unique<Fixture>();
        out->model = std::make_unique<TessalySVGModel>(TessalySVGModelConfig{});
        out->model->quantize(kQ8);
        RandomCheckpointOptions options;
        options.quantization = kQ8;
        out->model->loadTensors(randomCheckpointTensors(*out->model, options));
        const auto& config = out->model->languageModel().config();
        out->tokenizer = benchTokenizer(config.vocabSize - 1);
        out->head = std::make_unique<GreedyHead>(out->model->languageModel().lmHead());
        out->prompt = Tensor::floats({1, kPromptPositions, config.hiddenSize});
        float* p = out->prompt.mutableData<float>();
        for (std::int64_t i = 0; i < out->prompt.numel(); ++i)
            p[i] = float(int(i * 2654435761u % 201) - 100) / 400.0f;
        return out;
    }();
    return *f;
}

// ---- limits measured in this run ----------------------------------------------------------

double sgemmRate() {
    // The shape of a dense feed-forward projection over the prompt.
    static const double rate = model::bench::measureSgemmRate(kPromptPositions, 6848, 1280);
    return rate;
}

double bareStepRate() {
    static const double rate = [] {
        const Fixture& f = fixture();
        const auto& lm = f.model->languageModel();
        std::vector<TessalySVGKVCache> caches(std::size_t(lm.config().numHiddenLayers));
        Tensor hidden = lm.forwardHidden(std::nullopt, f.prompt, &caches);
        std::int64_t token = (*f.head)(hidden.data<float>() + (kPromptPositions - 1) * hidden.dim(2));
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t i = 0; i < kDecodeTokens; ++i) {
            Tensor ids = Tensor::zeros(DType::I64, {1, 1});
            ids.mutableData<std::int64_t>()[0] = token;
            hidden = lm.forwardHidden(ids, std::nullopt, &caches);
            token = (*f.head)(hidden.data<float>());
        }
        return double(kDecodeTokens) /
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return rate;
}

double measureFastRate() {
    const DecodedCandidate c = decodeFastGreedy(fixture().decodeModel(), fixture().prompt, kDecodeTokens, {}, {});
    return double(c.tokenCount) / c.decodeSeconds;
}

double fastRate() {
    static const double rate = measureFastRate();
    return rate;
}

// Tokens/s of every row of best-of-N with the default candidates, its prefill left out.
double measureBestOfNRate() {
    const Fixture& f = fixture();
    const BestOfNRows rows =
        decodeBestOfN(f.decodeModel(), f.prompt, samplingSettings(defaultCandidateSpecs()), kDecodeTokens, {}, {});
    double tokens = 0, prefill = rows.decodeWallSeconds;
    for (const DecodedCandidate& c : rows.candidates) {
        tokens += double(c.tokenCount);
        prefill = std::min(prefill, c.ttftSeconds);
    }
    return tokens / (rows.decodeWallSeconds - prefill);
}

// Matrix FLOPs of running the prompt through the decoder: every projection, each token's
// chosen and shared experts, the router, and causal attention.
double prefillFlops(const TessalySVGModelConfig::TextConfig& c) {
    const double t = double(kPromptPositions), h = double(c.hiddenSize), d = double(c.headDim());
    double flops = 0;
    for (std::int64_t layer = 0; layer < c.numHiddenLayers; ++layer) {
        flops += 2.0 * t * h * d * double(2 * c.numAttentionHeads + 2 * c.numKeyValueHeads);
        flops += 2.0 * t * t * d * double(c.numAttentionHeads);  // causal: half of QKᵀ and PV each
        if (isMixtureOfExpertsLayer(c, layer))
            flops += 2.0 * t * 3.0 * h * double(c.moeIntermediateSize) *
                         double(c.numExpertsPerTok + std::max<std::int64_t>(0, c.nSharedExperts)) +
                     2.0 * t * h * double(c.nRoutedExperts);
        else
            flops += 2.0 * t * 3.0 * h * double(c.intermediateSize);
    }
    return flops;
}

// ---- benchmarks ---------------------------------------------------------------------------

void BM_SgemmRate(benchmark::State& state) {
    for (auto _ : state) state.counters["GFLOP_per_s"] = sgemmRate() / 1e9;
}
BENCHMARK(BM_SgemmRate)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Prefill1060(benchmark::State& state) {
    const Fixture& f = fixture();
    const auto& lm = f.model->languageModel();
    for (auto _ : state) {
        std::vector<TessalySVGKVCache> caches(std::size_t(lm.config().numHiddenLayers));
        benchmark::DoNotOptimize(lm.forwardHidden(std::nullopt, f.prompt, &caches).raw());
    }
    const double flops = prefillFlops(lm.config());
    state.counters["GFLOP"] = flops / 1e9;
    state.counters["share_of_sgemm_rate"] =
        benchmark::Counter(flops / sgemmRate(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Prefill1060)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareStepGreedy(benchmark::State& state) {
    for (auto _ : state) state.counters["tokens_per_s"] = bareStepRate();
}
BENCHMARK(BM_BareStepGreedy)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FastDecode(benchmark::State& state) {
    for (auto _ : state) {
        state.counters["tokens_per_s"] = fastRate();
        state.counters["share_of_bare_step"] = fastRate() / bareStepRate();
    }
}
BENCHMARK(BM_FastDecode)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BestOfNDefaultRows(benchmark::State& state) {
    for (auto _ : state) {
        const double rate = measureBestOfNRate();
        state.counters["tokens_per_s_all_rows"] = rate;
        state.counters["ratio_to_fast"] = rate / fastRate();
    }
    state.counters["peak_resident_GB"] = memory::peakMemoryGB();
}
BENCHMARK(BM_BestOfNDefaultRows)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Best-of-N against the fast decode in interleaved repetitions, each ratio taken within its
// repetition. Goal: the median repetition's rows/s at least 1.5 times the fast decode's.
void BM_BestOfNAgainstFast(benchmark::State& state) {
    constexpr int kRepetitions = 5;
    std::vector<double> ratios, fast, best;
    for (auto _ : state) {
        for (int r = 0; r < kRepetitions; ++r) {
            fast.push_back(measureFastRate());
            best.push_back(measureBestOfNRate());
            ratios.push_back(best.back() / fast.back());
        }
    }
    qv::bench::reportSpread(state, "ratio_to_fast", ratios);
    qv::bench::reportSpread(state, "fast_tokens_per_s", fast);
    qv::bench::reportSpread(state, "best_of_n_tokens_per_s", best);
    state.counters["goal"] = 1.5;
    state.counters["peak_resident_GB"] = memory::peakMemoryGB();
}
BENCHMARK(BM_BestOfNAgainstFast)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
