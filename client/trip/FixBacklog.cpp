/*
 * Keeps the signed-in user's fixes in the environment's fix store and drains the unsent ones to
 * the service in batches of up to kBatch. delivered marks the live report's fix as sent and starts
 * a round through sendRest. sending_ lets only one round run at a time. sendNext chains itself
 * from each reply until the store has nothing left, the user changes, or a batch goes unanswered.
 */
#include "client/trip/FixBacklog.h"

#include "client/model/Position.h"
#include "client/model/User.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/location/FixStore.h"

#include <fmt/format.h>

#include <vector>

namespace kelpa {
namespace {

std::optional<std::string> signedInUserID() {
    auto me = User::getCurrentUser();
    return me ? me->userID : std::nullopt;
}

}  // namespace

FixBacklog& FixBacklog::current() { return platform::Environment::current()->local<FixBacklog>(); }

std::optional<std::int64_t> FixBacklog::keep(const std::string& groupID, const platform::Location& fix) {
    const auto& store = platform::Environment::current()->fixStore;
    const auto userID = signedInUserID();
    // Without a fix store or a signed-in user, the fix is not kept and no id is returned.
    if (!store || !userID) return std::nullopt;
    return store->add(*userID, groupID, fix);
}

void FixBacklog::delivered(std::int64_t id) {
    const auto& store = platform::Environment::current()->fixStore;
    if (!store) return;
    store->markSent({id});
    sendRest();
}

void FixBacklog::sendRest() {
    const auto userID = signedInUserID();
    if (sending_ || !userID || !platform::Environment::current()->fixStore) return;
    sending_ = true;
    sendNext(*userID);
}

void FixBacklog::sendNext(const std::string& userID) {
    auto store = platform::Environment::current()->fixStore;
    const auto batch = store->unsent(userID, kBatch);
    // Another user signed in meanwhile: their fixes wait for their own round.
    if (batch.empty() || signedInUserID() != userID) {
        sending_ = false;
        return;
    }
    std::vector<Position::Fix> fixes;
    std::vector<std::int64_t> ids;
    for (const auto& kept : batch) {
        fixes.push_back({kept.location.coordinate.latitude, kept.location.coordinate.longitude, kept.location.timestamp});
        ids.push_back(kept.id);
    }
    // The whole batch is sent under the first fix's group. The reply finds the backlog anew
    // through current() and carries the ids, so exactly this batch is marked sent or removed.
    Position::sendFixes(batch.front().groupID, fixes, [store, ids, userID](Position::FixesResult result) {
        auto& backlog = FixBacklog::current();
        if (result.code == 0) {
            store->markSent(ids);
            platform::log(fmt::format("Fixes sent: {} of {} new", result.stored, ids.size()));
            return backlog.sendNext(userID);
        }
        if (result.refused()) {
            store->remove(ids);
            platform::log(fmt::format("Fixes refused: {}", result.info.value_or("(null)")));
            return backlog.sendNext(userID);
        }
        // Any other failure leaves the fixes unsent and ends the round, so the next delivered
        // report retries from the oldest.
        platform::log(fmt::format("Fixes not sent: {}", result.info.value_or("(null)")));
        backlog.sending_ = false;
    });
}

}  // namespace kelpa
