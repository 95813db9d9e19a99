#pragma once

#include "platform/location/Location.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace kelpa::platform {

// A fix kept on the device, with the group it was made in.
struct StoredFix {
    std::int64_t id = 0;
    std::string groupID;
    Location location;
};

// This installation's own fixes, kept in a SQLite file so that a fix made while the service
// cannot be reached, or before the app is closed, is not lost. Bounded by age and count: when
// full, the oldest fixes are first thinned to one a minute, and only then dropped. Used on the
// main queue only; every call is a short local statement.
class FixStore {
public:
    struct Limits {
        std::chrono::hours maxAge = std::chrono::hours(24 * 7);
        std::int64_t maxFixes = 100000;
    };

    // The store in that file (made when missing); none when the file cannot be opened, with
    // the reason in `error` when given (opening logs nothing: it runs while environments are
    // made).
    static std::shared_ptr<FixStore> open(const std::filesystem::path& file, Limits limits,
                                          std::string* error = nullptr);
    static std::shared_ptr<FixStore> open(const std::filesystem::path& file) { return open(file, Limits{}); }
    ~FixStore();
    FixStore(const FixStore&) = delete;
    FixStore& operator=(const FixStore&) = delete;

    // Keeps a fix the user made in the group; the same user, group and time again is the fix
    // already kept. Its id, none when it could not be written.
    std::optional<std::int64_t> add(const std::string& userID, const std::string& groupID, const Location& fix);
    // The service has these.
    void markSent(const std::vector<std::int64_t>& ids);
    // The service will never take these.
    void remove(const std::vector<std::int64_t>& ids);
    // The user's oldest fixes not yet sent, all of one group, oldest first.
    std::vector<StoredFix> unsent(const std::string& userID, std::size_t limit) const;
    // The user's fixes in the group from `since` on, oldest first.
    std::vector<StoredFix> fixes(const std::string& userID, const std::string& groupID,
                                 std::chrono::system_clock::time_point since) const;
    std::int64_t count() const { return count_; }

private:
    FixStore(sqlite3* db, Limits limits);
    std::int64_t countRows() const;
    void keepWithinLimits(std::chrono::system_clock::time_point now);
    // Keeps the first fix of each minute among fixes up to `until` (milliseconds).
    void thinUntil(std::int64_t until);

    sqlite3* db_;
    Limits limits_;
    std::int64_t count_ = 0;
};

}  // namespace kelpa::platform
