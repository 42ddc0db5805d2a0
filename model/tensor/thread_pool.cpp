#include "model/tensor/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qv::model {
namespace {

thread_local bool tInsideTask = false;

// Polls this many times first, a few microseconds: loops started back to back, as in a
// decoding step, find their workers awake.
constexpr int kPollRounds = 256;
// Then polls between yields of the core for this long before sleeping. Waking a sleeping
// worker costs tens of microseconds on a virtual machine, more than most gaps between the
// loops of one decoding step. Yielding hands the core to any other thread that wants it:
// plain polling that long made streamed products 1.2-1.8 times slower at a load of 25-35
// on 8 cores, where yielding measured as fast as sleeping at once.
constexpr auto kYieldingPoll = std::chrono::microseconds(300);

void relax() {
#if defined(__x86_64__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Returns once `word` no longer holds `old`.
void awaitChange(const std::atomic<std::uint32_t>& word, std::uint32_t old) {
    for (int i = 0; i < kPollRounds; ++i) {
        if (word.load(std::memory_order_acquire) != old)
            return;
        relax();
    }
    const auto giveUp = std::chrono::steady_clock::now() + kYieldingPoll;
    do {
        if (word.load(std::memory_order_acquire) != old)
            return;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < giveUp);
    while (word.load(std::memory_order_acquire) == old) word.wait(old, std::memory_order_acquire);
}

// One parallel loop, on the stack of the thread that started it.
struct Job {
    Job(ThreadPool::Task t, std::int64_t n, unsigned h) : task(t), count(n), helpers(h) {}

    ThreadPool::Task task;
    std::int64_t count;
    unsigned helpers;  // workers 0 ..< helpers are offered the loop
    std::atomic<std::int64_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;

    void run() {
        const bool outer = !tInsideTask;
        tInsideTask = true;
        for (std::int64_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                next = count;
            }
        }
        if (outer)
            tInsideTask = false;
    }
};

// A worker's mailbox, on a cache line of its own so that polling workers do not slow one
// another. A loop offers itself by storing `job` and bumping `signal`; the worker takes the
// offer by exchanging `job` for null, and a loop that finishes before a late worker has
// taken its offer withdraws it the same way, so a descheduled worker never holds up a loop
// it has not started.
struct alignas(64) Mailbox {
    std::atomic<Job*> job{nullptr};
    std::atomic<std::uint32_t> signal{0};
};

// Waking a sleeping worker is a system call. The caller wakes the first two workers, and
// worker h, once it has taken the loop, wakes workers 2h + 2 and 2h + 3: the calls are
// spread over the tree rather than made one after another by the caller before it starts
// on its own share.
constexpr unsigned kWakesPerThread = 2;

void wakeChildren(Mailbox* boxes, unsigned firstChild, unsigned helpers) {
    for (unsigned c = firstChild; c < std::min(helpers, firstChild + kWakesPerThread); ++c)
        boxes[c].signal.notify_one();
}

}  // namespace

struct ThreadPool::State {
    std::unique_ptr<Mailbox[]> mailboxes;
    std::vector<std::thread> workers;
    std::atomic<bool> stopping{false};
    // Loops taken and finished by workers, ever; only the thread waiting on a loop reads it.
    alignas(64) std::atomic<std::uint32_t> finished{0};
    std::mutex runLock;  // one loop at a time

    void workerLoop(unsigned index) {
        Mailbox& box = mailboxes[index];
        std::uint32_t seen = 0;
        for (;;) {
            awaitChange(box.signal, seen);
            seen = box.signal.load(std::memory_order_acquire);
            if (stopping.load(std::memory_order_acquire))
                return;
            Job* job = box.job.exchange(nullptr, std::memory_order_acq_rel);
            if (!job)
                continue;  // withdrawn before this worker got to it
            wakeChildren(mailboxes.get(), kWakesPerThread * index + kWakesPerThread, job->helpers);
            job->run();
            // The job may be gone once this count is seen; only pool state is touched after it.
            finished.fetch_add(1, std::memory_order_release);
            finished.notify_one();
        }
    }
};

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool(std::max(1u, std::thread::hardware_concurrency()));
    return pool;
}

ThreadPool::ThreadPool(unsigned threads) : state_(std::make_unique<State>()) {
    state_->mailboxes = std::make_unique<Mailbox[]>(threads - 1);
    for (unsigned i = 1; i < threads; ++i)
        state_->workers.emplace_back([s = state_.get(), i] { s->workerLoop(i - 1); });
}

ThreadPool::~ThreadPool() {
    state_->stopping = true;
    for (std::size_t i = 0; i < state_->workers.size(); ++i) {
        state_->mailboxes[i].signal.fetch_add(1, std::memory_order_release);
        state_->mailboxes[i].signal.notify_one();
    }
    for (auto& w : state_->workers) w.join();
}

unsigned ThreadPool::threadCount() const {
    return unsigned(state_->workers.size()) + 1;
}

void ThreadPool::parallelFor(std::int64_t count, Task task, unsigned maxThreads) {
    if (count <= 0)
        return;
    const unsigned limit = maxThreads == 0 ? threadCount() : std::min(maxThreads, threadCount());
    const unsigned helpers = unsigned(std::min<std::int64_t>(count, limit) - 1);
    if (helpers == 0 || tInsideTask) {
        for (std::int64_t i = 0; i < count; ++i) task(i);
        return;
    }
    std::lock_guard run(state_->runLock);
    Job job{task, count, helpers};
    const std::uint32_t finishedBefore = state_->finished.load(std::memory_order_acquire);
    // Every offer is posted before any wake, so polling workers start at once.
    for (unsigned h = 0; h < helpers; ++h) {
        Mailbox& box = state_->mailboxes[h];
        box.job.store(&job, std::memory_order_release);
        box.signal.fetch_add(1, std::memory_order_release);
    }
    wakeChildren(state_->mailboxes.get(), 0, helpers);
    job.run();
    std::uint32_t taken = 0;
    for (unsigned h = 0; h < helpers; ++h)
        if (state_->mailboxes[h].job.exchange(nullptr, std::memory_order_acq_rel) != &job)
            ++taken;
    for (std::uint32_t now;
         (now = state_->finished.load(std::memory_order_acquire)) - finishedBefore != taken;)
        awaitChange(state_->finished, now);
    if (job.failure)
        std::rethrow_exception(job.failure);
}

}  // namespace qv::model
