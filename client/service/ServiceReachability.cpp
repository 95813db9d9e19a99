/*
 * Tracks, per environment, whether the service answers: any thread may report a request's outcome,
 * while the offline time and the change notice are handled on the main queue.
 */
#include "client/service/ServiceReachability.h"

#include "platform/Environment.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/push/PushService.h"

#include <atomic>

namespace kelpa {

namespace {
struct State {
    std::atomic<bool> answering{true};  // as the last request found it, any thread
    std::optional<Date> offlineSince;   // main queue
};

void settle(bool answered) {
    auto env = platform::Environment::current();
    auto& state = env->local<State>();
    // Only the call that flips the stored value posts work, so a run of equal outcomes costs one
    // atomic exchange each.
    if (state.answering.exchange(answered) == answered) return;
    env->mainQueue->post([weak = std::weak_ptr<platform::Environment>(env)] {
        auto env = weak.lock();
        if (!env) return;
        auto& state = env->local<State>();
        const bool answering = state.answering.load();
        // The task rereads the latest outcome, so two quick flips that cancel out post nothing;
        // the environment is held weakly, so a queued task never keeps it alive.
        if (answering == !state.offlineSince) return;  // changed back meanwhile
        state.offlineSince = answering ? std::nullopt : std::optional<Date>(env->mainQueue->now());
        if (answering && env->push) env->push->reconnectNow();
        env->notifications->post(ServiceReachability::kChangedNotification);
    });
}
}  // namespace

void ServiceReachability::requestAnswered() { settle(true); }

void ServiceReachability::requestUnanswered() { settle(false); }

std::optional<Date> ServiceReachability::offlineSince() {
    return platform::Environment::current()->local<State>().offlineSince;
}

}  // namespace kelpa
