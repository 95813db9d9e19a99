#pragma once

#include "client/model/Handlers.h"
#include "client/service/DateFormat.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelpa {

// A view-only link to a group's live map for people without the app. The link itself (with
// its secret) is known only to whoever made it; listings carry its identifier and end.
class ShareLink {
public:
    std::string linkID;
    std::string groupID;
    std::optional<std::string> link;
    std::optional<Date> ends;
    std::optional<Date> created;
    std::optional<std::string> createdBy;

    // How long a link lasts: never past the group's window.
    enum class Lifetime { quarterHour, hour, eightHours, window };
    static std::string wireName(Lifetime lifetime);
    static std::optional<Lifetime> lifetimeNamed(const std::string& text);

    static std::shared_ptr<ShareLink> initWithJSON(const nlohmann::json& json);

    // Makes a link; on failure none and the service's text.
    static void create(const std::string& groupID, Lifetime lifetime, RecordHandler<ShareLink> handler);
    // The group's live links, soonest end first.
    static void load(const std::string& groupID, ListHandler<ShareLink> handler);
    // Ends a link at once: `linkOrID` is its identifier or the whole link.
    static void revoke(const std::string& groupID, const std::string& linkOrID, StatusHandler handler);
};

}  // namespace kelpa
