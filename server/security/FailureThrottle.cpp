/*
 * Counts failures per kind and subject in the store and refuses a subject whose count within the
 * window reaches the limit. The subject's key is locked before counting, so concurrent checks of
 * one subject take turns.
 */
#include "server/security/FailureThrottle.h"

#include "server/store/Store.h"

namespace kelpa::server {

FailureThrottle::FailureThrottle(std::string kind, std::int64_t maxFailures, std::int64_t windowSeconds)
    : kind_(std::move(kind)), maxFailures_(maxFailures), windowSeconds_(windowSeconds) {}

std::string FailureThrottle::key(std::string_view subject) const {
    return kind_ + ":" + std::string(subject);
}

bool FailureThrottle::limited(Store& store, std::string_view subject, std::int64_t now) const {
    const auto k = key(subject);
    store.lockKey(k);
    // Example: with a limit of 5 and a 600-second window, at now 1000 the failures since 400 are
    // counted, and a count of 5 refuses.
    if (!exceeded(store.failuresSince(k, windowStart(now)))) return false;
    ++refusals_;
    return true;
}

bool FailureThrottle::exhausted(Store& store, std::string_view subject, std::int64_t now, std::int64_t* record) const {
    if (limited(store, subject, now)) return true;
    // The attempt is recorded while the key's lock is still held, so a concurrent attempt counts
    // it too.
    const auto id = FailureThrottle::record(store, key(subject), now);
    if (record) *record = id;
    return false;
}

std::int64_t FailureThrottle::record(Store& store, const std::string& key, std::int64_t now) {
    // The cutoff passed along lies one day before now.
    return store.recordFailure(key, now, now - kMemorySeconds);
}

}  // namespace kelpa::server
