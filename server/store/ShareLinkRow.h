#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelpa::server {

// A view-only link to a group's live map. Only the token's hash is kept: the token itself
// exists in the link its creator was given, nowhere else.
struct ShareLinkRow {
    std::int64_t id = 0;
    std::int64_t groupId = 0;
    std::string tokenHash;
    std::int64_t createdBy = 0;
    std::int64_t createdAt = 0;
    std::int64_t endsAt = 0;
    std::optional<std::int64_t> revokedAt;
};

}  // namespace kelpa::server
