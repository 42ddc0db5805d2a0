// The pool's loops, and the guarantee that results do not depend on how work is split
// over it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "model/nn/ops.h"
#include "model/tensor/matvec_kernels.h"
#include "model/tensor/quantized.h"
#include "model/tensor/tensor.h"
#include "model/tensor/thread_pool.h"
#include "model/tensor/tests/reference.h"

namespace qv::model {
namespace {

using namespace testing;

// Back-to-back loops of every size, as a decoding step issues them: each index runs
// exactly once, and on no more threads than the loop allows.
TEST(ThreadPool, RunsEveryIndexOnceOnAtMostTheThreadsAllowed) {
    ThreadPool& pool = ThreadPool::shared();
    for (unsigned maxThreads : {0u, 1u, 2u, 3u}) {
        for (int round = 0; round < 20; ++round) {
            for (std::int64_t count : {1, 2, 7, 300}) {
                std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
                std::mutex lock;
                std::set<std::thread::id> threads;
                pool.parallelFor(count, [&](std::int64_t i) {
                    runs[std::size_t(i)].fetch_add(1);
                    std::lock_guard guard(lock);
                    threads.insert(std::this_thread::get_id());
                }, maxThreads);
                for (std::int64_t i = 0; i < count; ++i) ASSERT_EQ(runs[std::size_t(i)].load(), 1) << i;
                ASSERT_LE(threads.size(), maxThreads == 0 ? pool.threadCount() : maxThreads);
            }
        }
    }
}

TEST(ThreadPool, RethrowsTheFirstFailureAndStaysUsable) {
    ThreadPool& pool = ThreadPool::shared();
    EXPECT_THROW(pool.parallelFor(64, [](std::int64_t i) {
        if (i % 5 == 3)
            throw std::runtime_error("task failed");
    }),
                 std::runtime_error);
    std::atomic<std::int64_t> sum{0};
    pool.parallelFor(100, [&](std::int64_t i) { sum += i; });
    EXPECT_EQ(sum.load(), 4950);
}

TEST(ThreadPool, NestedLoopsRunInlineOnTheirTask) {
    std::atomic<int> foreign{0}, inner{0};
    ThreadPool::shared().parallelFor(16, [&](std::int64_t) {
        const auto outer = std::this_thread::get_id();
        ThreadPool::shared().parallelFor(8, [&](std::int64_t) {
            ++inner;
            if (std::this_thread::get_id() != outer)
                ++foreign;
        });
    });
    EXPECT_EQ(inner.load(), 128);
    EXPECT_EQ(foreign.load(), 0);
}

// Loops started from several threads at once take turns; none is lost or run twice.
TEST(ThreadPool, LoopsFromSeveralThreadsAllComplete) {
    std::atomic<std::int64_t> total{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < 100; ++round)
                ThreadPool::shared().parallelFor(33, [&](std::int64_t) { ++total; });
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(total.load(), 4 * 100 * 33);
}

// The kernels compute rows in blocks: a row must give the same bits whether it is computed
// inside a block, as a leftover after the blocks, or alone, since the pool splits rows
// differently from one call to the next.
TEST(SplitWork, QuantizedRowsGiveTheSameBitsWhateverRangeHoldsThem) {
    for (int bits : {4, 8})
        for (int group : {8, 32, 64}) {
            const std::int64_t rows = 11, cols = 192;
            const auto w = randomValues(std::size_t(rows * cols), std::uint32_t(bits * 100 + group));
            const auto x = randomValues(std::size_t(cols), 7);
            const QuantizedMatrix m = quantizeMatrix(w.data(), rows, cols, bits, group);
            std::vector<float> sums(static_cast<std::size_t>(cols / group)), all(static_cast<std::size_t>(rows)),
                part(static_cast<std::size_t>(rows));
            kernels::groupSums(x.data(), cols, group, sums.data());
            kernels::quantizedRows(m, x.data(), sums.data(), 0, rows, all.data());
            for (std::int64_t r0 = 0; r0 < rows; ++r0) {
                kernels::quantizedRows(m, x.data(), sums.data(), r0, rows, part.data());
                for (std::int64_t r = r0; r < rows; ++r)
                    ASSERT_EQ(std::memcmp(&part[std::size_t(r - r0)], &all[std::size_t(r)], sizeof(float)), 0)
                        << bits << "-bit, group " << group << ", row " << r << " from " << r0;
            }
        }
}

// A batched decode multiplies several vectors in one pass over the weights: each vector's
// products must have the bits it gets alone, or a candidate would decode differently beside others.
TEST(SplitWork, QuantizedRowsOfSeveralVectorsGiveEachVectorsOwnBits) {
    for (int bits : {4, 8})
        for (std::int64_t vectors = 1; vectors <= 6; ++vectors) {
            const std::int64_t rows = 9, cols = 192, group = 64, groups = cols / group;
            const auto w = randomValues(std::size_t(rows * cols), std::uint32_t(bits * 10 + vectors));
            const auto x = randomValues(std::size_t(vectors * cols), 5);
            const QuantizedMatrix m = quantizeMatrix(w.data(), rows, cols, bits, int(group));
            std::vector<float> sums(static_cast<std::size_t>(vectors * groups));
            for (std::int64_t v = 0; v < vectors; ++v)
                kernels::groupSums(x.data() + v * cols, cols, int(group), sums.data() + v * groups);
            const std::int64_t r0 = 2;
            std::vector<float> together(static_cast<std::size_t>(vectors * (rows - r0))),
                alone(static_cast<std::size_t>(rows - r0));
            kernels::quantizedRowsOfVectors(m, x.data(), vectors, sums.data(), r0, rows, together.data());
            for (std::int64_t v = 0; v < vectors; ++v) {
                kernels::quantizedRows(m, x.data() + v * cols, sums.data() + v * groups, r0, rows, alone.data());
                ASSERT_EQ(std::memcmp(together.data() + v * (rows - r0), alone.data(), alone.size() * sizeof(float)), 0)
                    << bits << "-bit, vector " << v << " of " << vectors;
            }
        }
}

// Large activations run in pieces on the pool; every element, the last piece's included,
// gets the value a one-element call gives.
TEST(SplitWork, ActivationsInPiecesMatchElementByElement) {
    const std::size_t count = 200'003;
    const auto x = randomValues(count, 21, 5.0f);
    auto gelu = x, quick = x;
    ops::gelu(gelu.data(), std::int64_t(count));
    ops::quickGelu(quick.data(), std::int64_t(count));
    for (std::size_t i = 0; i < count; i += 997) {
        float g = x[i], q = x[i];
        ops::gelu(&g, 1);
        ops::quickGelu(&q, 1);
        ASSERT_EQ(gelu[i], g) << i;
        ASSERT_EQ(quick[i], q) << i;
    }
    float g = x[count - 1];
    ops::gelu(&g, 1);
    EXPECT_EQ(gelu[count - 1], g);
}

// Tensors past the size that gets a mapping of its own start zeroed and writable, as small ones do.
TEST(SplitWork, LargeTensorsStartZeroedAndWritable) {
    Tensor t = Tensor::floats({3, 1024, 1024});
    float* p = t.mutableData<float>();
    for (std::int64_t i = 0; i < t.numel(); i += 4099) ASSERT_EQ(p[i], 0.0f);
    p[t.numel() - 1] = 2.5f;
    const Tensor copy = t.clone();
    EXPECT_EQ(copy.data<float>()[t.numel() - 1], 2.5f);
    EXPECT_EQ(copy.data<float>()[0], 0.0f);
}

}  // namespace
}  // namespace qv::model
