#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelpa::server {

class Store;

// Who has a group's live map open. A joined member watches from the moment they say so
// (action 202), and each download of the group's positions renews it; the lease runs out
// when neither comes for a while (an app that crashed says nothing). Whenever the set of
// viewers changes, the group's joined members are told (push 304), so that a reporter saving
// its battery reports every fix while somebody else looks. Inside the caller's transaction.
class GroupViewers {
public:
    static constexpr std::int64_t kLeaseSeconds = 90;

    // Starts or ends the user's watch; false when the user is not joined to the group.
    static bool watch(Store& store, std::int64_t group, std::int64_t user, bool watching, std::int64_t now);
    // A download of the group's positions by the user: renews a lease that is half gone, or
    // starts one.
    static void renew(Store& store, std::int64_t group, std::int64_t user, std::int64_t now);
    // Ends the leases that ran out and tells their groups.
    static void expire(Store& store, std::int64_t now);
    // Whether a joined member other than the user has the map open.
    static bool watchedByOthers(Store& store, std::int64_t group, std::int64_t user, std::int64_t now);
    // The push that names the group's viewers.
    static std::string push(std::int64_t group, const std::vector<std::int64_t>& viewers);

private:
    static void tell(Store& store, std::int64_t group, const std::vector<std::int64_t>& viewers, std::int64_t now);
};

}  // namespace kelpa::server
