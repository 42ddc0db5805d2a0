#pragma once
// One asynchronous operation of a fake service: it records every call, and answers each from a
// script the test writes. A queued answer (a value or a failure) answers the next call at once,
// with a finished future; a call that finds nothing queued stays pending until the test settles
// it, so a test can look at the state in between (a running trace, a download half done) and can
// see whether the caller asked it to stop.

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <QFuture>
#include <QPromise>

namespace qv::app::testing {

template <class Call, class Result>
class ScriptedOperation {
    // A void operation succeeds with nothing.
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;

  public:
    // What a queued answer does before it settles the call (say, report progress through a
    // callback the call carries).
    using Prelude = std::function<void(Call&)>;

    // Every call, oldest first, answered or not.
    std::vector<Call> calls;

    void queueResult(Value value = {}, Prelude prelude = {}) {
        script_.push_back({std::move(value), std::move(prelude)});
    }
    template <class Error>
    void queueFailure(Error error, Prelude prelude = {}) {
        script_.push_back({std::make_exception_ptr(std::move(error)), std::move(prelude)});
    }
    std::size_t queuedCount() const { return script_.size(); }

    // Used by the fake: records the call and answers it.
    QFuture<Result> answer(Call call) {
        calls.push_back(call);
        auto pending = std::make_unique<Pending>(Pending{std::move(call), QPromise<Result>()});
        pending->promise.start();
        QFuture<Result> future = pending->promise.future();
        if (script_.empty()) {
            pending_.push_back(std::move(pending));
            return future;
        }
        Answer next = std::move(script_.front());
        script_.pop_front();
        if (next.prelude)
            next.prelude(pending->call);
        settle(*pending, std::move(next.outcome));
        return future;
    }

    // Calls waiting for an answer, oldest first.
    std::size_t pendingCount() const { return pending_.size(); }
    Call& pendingCall(std::size_t index = 0) { return checkedPending(index).call; }

    void resolvePending(Value value = {}, std::size_t index = 0) { settlePending(index, std::move(value)); }
    template <class Error>
    void failPending(Error error, std::size_t index = 0) {
        settlePending(index, std::make_exception_ptr(std::move(error)));
    }

  private:
    using Outcome = std::variant<Value, std::exception_ptr>;
    struct Answer {
        Outcome outcome;
        Prelude prelude;
    };
    struct Pending {
        Call call;
        QPromise<Result> promise;
    };

    Pending& checkedPending(std::size_t index) {
        if (index >= pending_.size())
            throw std::out_of_range("no pending call at this index");
        return *pending_[index];
    }

    void settlePending(std::size_t index, Outcome outcome) {
        checkedPending(index);
        std::unique_ptr<Pending> pending = std::move(pending_[index]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
        settle(*pending, std::move(outcome));
    }

    static void settle(Pending& pending, Outcome outcome) {
        if (auto* error = std::get_if<std::exception_ptr>(&outcome)) {
            pending.promise.setException(*error);
        } else if constexpr (!std::is_void_v<Result>) {
            pending.promise.addResult(std::move(std::get<Value>(outcome)));
        }
        pending.promise.finish();
    }

    std::deque<Answer> script_;
    std::deque<std::unique_ptr<Pending>> pending_;
};

}  // namespace qv::app::testing
