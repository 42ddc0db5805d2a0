/*
 * Stands in for the model decoder: it is built with a queue of scripts, and each decode pops the
 * next one. Under the mutex, generateBestOfN records the call's specs and canvas size and takes
 * the front script. It then reports the script's previews through the progress callback and runs
 * its `during` hook. It throws the scripted failure or a cancellation, or else returns one
 * candidate per spec. generateFast goes through generateBestOfN with one fixed spec, so it also
 * uses up a script. Tests read the recorded calls through calls() and canvasBytes(), which take
 * the same mutex.
 */
#pragma once
// A decoder test double: each decode call plays the next script.

#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "engine/pipeline/native_engine_protocol.h"

namespace qv::test {

// Text and stop reason copied into one returned candidate.
struct ScriptedOutput {
    std::string text;
    std::string stoppedReason = "eos";
};

struct DecodeScript {
    DecodeScript() = default;
    DecodeScript(std::vector<ScriptedOutput> outputs, std::optional<std::string> failure = std::nullopt,
                 std::vector<std::string> previews = {})
        : outputs(std::move(outputs)), failure(std::move(failure)), previews(std::move(previews)) {}

    std::vector<ScriptedOutput> outputs;  // one per candidate spec; the last repeats
    std::optional<std::string> failure;   // thrown as std::runtime_error
    std::vector<std::string> previews;    // reported through the progress callback
    std::function<void()> during;         // runs inside the decode (e.g. to cancel)
    // Copied unchanged into the best-of-N result.
    double wallSeconds = 1.0;
    double peakMemoryGB = 2.0;
};

class ScriptedDecoder : public NativeSVGDecoderBackend {
  public:
    // Scripts play in the order given: the first decode gets scripts[0].
    explicit ScriptedDecoder(std::vector<DecodeScript> scripts) : scripts_(scripts.begin(), scripts.end()) {}

    std::string precision() override { return "bf16"; }
    bool isModelLoaded() override { return true; }
    void warmup(std::stop_token) override {}
    void unload() noexcept override {}

    NativeFastDecode generateFast(const std::vector<std::uint8_t>& canvas, std::int64_t maxTokens,
                                  const NativeDecodeProgressCallback& onProgress,
                                  std::stop_token stop) override {
        // One fixed greedy spec; the fast result keeps only the first candidate and peak memory,
        // with a fixed 0.5, and drops wallSeconds.
        const CandidateSpec fastSpec{"fast_greedy", 0.0f, 1.0f, 0, 1.0f, std::nullopt};
        auto decoded = generateBestOfN(canvas, {fastSpec}, maxTokens, onProgress, stop);
        return {decoded.candidates.front(), 0.5, decoded.peakMemoryGB};
    }

    NativeBestOfNDecode generateBestOfN(const std::vector<std::uint8_t>& canvas,
                                        const std::vector<CandidateSpec>& specs, std::int64_t,
                                        const NativeDecodeProgressCallback& onProgress,
                                        std::stop_token stop) override {
        // The script is copied out so the decode runs without holding the mutex; because
        // std::mutex is not recursive, this lets `during` call calls() or canvasBytes() without
        // deadlock.
        DecodeScript script;
        {
            std::lock_guard guard(mutex_);
            // Recorded before the empty check, so a call that throws "no decode scripted" still
            // shows up in calls().
            calls_.push_back(specs);
            // Only the latest call's canvas size is kept.
            canvasBytes_ = canvas.size();
            if (scripts_.empty())
                throw std::runtime_error("no decode scripted");
            script = scripts_.front();
            scripts_.pop_front();
        }
        // Incremented before use, so three previews report 10, 20 and 30 tokens, each with the
        // spec count as total.
        std::int64_t tokens = 0;
        for (const std::string& preview : script.previews) {
            if (onProgress)
                onProgress(
                    NativeDecodeProgress{"decode", tokens += 10, std::int64_t(specs.size()), 42.0, preview});
        }
        // The order is hook, then failure, then stop: a scripted failure wins over a stop the hook
        // requests.
        if (script.during)
            script.during();
        if (script.failure)
            throw std::runtime_error(*script.failure);
        if (stop.stop_requested())
            throw NativeRunCancelled();
        NativeBestOfNDecode result{{}, 0.5, script.wallSeconds, script.peakMemoryGB};
        for (std::size_t i = 0; i < specs.size(); ++i) {
            // The index is clamped to the last output: two outputs and three specs give
            // outputs[0], outputs[1], outputs[1].
            const ScriptedOutput& out = script.outputs[std::min(i, script.outputs.size() - 1)];
            result.candidates.push_back({specs[i], out.text, 100, 0.25, 0.75, 133.3, out.stoppedReason});
        }
        return result;
    }

    // Returns a copy taken under the lock.
    std::vector<std::vector<CandidateSpec>> calls() {
        std::lock_guard guard(mutex_);
        return calls_;
    }
    std::size_t canvasBytes() {
        std::lock_guard guard(mutex_);
        return canvasBytes_;
    }

  private:
    std::mutex mutex_;
    std::deque<DecodeScript> scripts_;
    std::vector<std::vector<CandidateSpec>> calls_;
    std::size_t canvasBytes_ = 0;
};

}  // namespace qv::test
