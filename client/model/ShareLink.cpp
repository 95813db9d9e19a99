/*
 * Converts share link lifetimes to and from their wire names, builds link records from service
 * JSON, and runs the create, list and revoke requests. Create and load build their records on the
 * background queue and hand the record or list, with an error text, to the handler. Revoke goes
 * through the shared status request and makes no local change.
 */
#include "client/model/ShareLink.h"

#include "client/model/ModelRequest.h"
#include "client/service/API.h"
#include "client/service/JSONConversion.h"
#include "client/service/Reply.h"
#include "platform/Async.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelpa {
namespace {

using C = JSONConversion;

// Both wireName and lifetimeNamed search this one table, so a name read back maps to the lifetime
// it was sent as.
constexpr std::array<std::pair<ShareLink::Lifetime, const char*>, 4> kLifetimes{{
    {ShareLink::Lifetime::quarterHour, "15m"},
    {ShareLink::Lifetime::hour, "1h"},
    {ShareLink::Lifetime::eightHours, "8h"},
    {ShareLink::Lifetime::window, "window"},
}};

}  // namespace

std::string ShareLink::wireName(Lifetime lifetime) {
    const auto* found = std::find_if(kLifetimes.begin(), kLifetimes.end(),
                                     [lifetime](const auto& entry) { return entry.first == lifetime; });
    // All four lifetimes have an entry in the table, so the search finds one.
    return found->second;
}

std::optional<ShareLink::Lifetime> ShareLink::lifetimeNamed(const std::string& text) {
    const auto* found =
        std::find_if(kLifetimes.begin(), kLifetimes.end(), [&text](const auto& entry) { return text == entry.second; });
    // Matching is exact text comparison, so "1H" or an unknown name gives none.
    if (found == kLifetimes.end()) return std::nullopt;
    return found->first;
}

std::shared_ptr<ShareLink> ShareLink::initWithJSON(const nlohmann::json& json) {
    auto link = std::make_shared<ShareLink>();
    // Missing identifiers become empty strings, while link and createdBy stay none when the entry
    // lacks them.
    link->linkID = C::unchangedText(json, "linkID").value_or("");
    link->groupID = C::unchangedText(json, "groupID").value_or("");
    link->link = C::unchangedText(json, "link");
    link->ends = C::date(json, "ends");
    link->created = C::date(json, "created");
    link->createdBy = C::unchangedText(json, "createdBy");
    return link;
}

void ShareLink::create(const std::string& groupID, Lifetime lifetime, RecordHandler<ShareLink> handler) {
    auto parameters = Parameters(Action::createShareLink).add("groupID", groupID).add("lifetime", wireName(lifetime));
    platform::runInBackground(
        "createShareLink",
        [parameters = std::move(parameters), userID = ModelRequest::currentUserID(), groupID] {
            const auto reply = API::requestWithDictionary(parameters, userID);
            const auto status = Reply::status(reply);
            // A reply yields a link only when it has no status info, is an object and carries
            // "link". Otherwise the handler gets null with the info, or the unknown error.
            if (status.info || !reply || !reply->is_object() || !reply->contains("link"))
                return std::pair<std::shared_ptr<ShareLink>, Info>{nullptr, status.info.value_or(Reply::kUnknownError)};
            auto link = initWithJSON(*reply);
            // The group that was asked for overrides whatever "groupID" the reply carried.
            link->groupID = groupID;
            return std::pair<std::shared_ptr<ShareLink>, Info>{link, std::nullopt};
        },
        [handler = std::move(handler)](std::pair<std::shared_ptr<ShareLink>, Info> result) {
            if (handler) handler(std::move(result.first), std::move(result.second));
        });
}

void ShareLink::load(const std::string& groupID, ListHandler<ShareLink> handler) {
    auto parameters = Parameters(Action::loadShareLinks).add("groupID", groupID);
    platform::runInBackground(
        "loadShareLinks",
        [parameters = std::move(parameters), userID = ModelRequest::currentUserID()] {
            const auto reply = API::requestWithDictionary(parameters, userID);
            // Non-object entries are dropped; the remaining links keep the order the service sent.
            if (const auto* list = Reply::list(reply)) {
                RecordList<ShareLink> links;
                for (const auto& entry : *list)
                    if (entry.is_object()) links.push_back(initWithJSON(entry));
                return std::pair<std::optional<RecordList<ShareLink>>, Info>{std::move(links), std::nullopt};
            }
            // A reply that is not a list reports the service's info, or the unknown error when
            // there is none.
            return std::pair<std::optional<RecordList<ShareLink>>, Info>{
                std::nullopt, Reply::status(reply).info.value_or(Reply::kUnknownError)};
        },
        [handler = std::move(handler)](std::pair<std::optional<RecordList<ShareLink>>, Info> result) {
            if (handler) handler(std::move(result.first), std::move(result.second));
        });
}

void ShareLink::revoke(const std::string& groupID, const std::string& linkOrID, StatusHandler handler) {
    // A text containing '/' is taken as the whole link and sent under "link". Anything else is
    // sent as the identifier under "linkID"; for example, "abc" goes as linkID and "a/b" as link.
    const bool whole = linkOrID.find('/') != std::string::npos;
    auto parameters = Parameters(Action::revokeShareLink).add("groupID", groupID).add(whole ? "link" : "linkID", linkOrID);
    ModelRequest::status("revokeShareLink", std::move(parameters), nullptr, std::move(handler));
}

}  // namespace kelpa
