/*
 * Adds the link command with create, list and revoke. Each is bound to one shared LinkTargets and
 * calls a static ShareLink request whose handler ends the run with JSON and text.
 */
#include "cli/LinkCommands.h"

#include "cli/Invocation.h"
#include "cli/RecordText.h"
#include "cli/Run.h"
#include "client/model/ShareLink.h"
#include "client/service/DateFormat.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>

namespace kelpa::cli {
namespace {

struct LinkTargets {
    std::string groupID;
    // Lifetime used when --for is absent; capture_default_str shows it in the help.
    std::string lifetime = "1h";
    std::string link;
};

// Ends are written in DateFormat's wire format, and an absent end becomes JSON null rather than a
// string.
nlohmann::json wireDate(const std::optional<Date>& date) {
    return date ? nlohmann::json(DateFormat::formatWire(*date)) : nlohmann::json(nullptr);
}

void createLink(Run& run, const LinkTargets& t) {
    // Only names that lifetimeNamed recognises pass. For example, --for 2h gives an empty result
    // and fails with the usage exit code before any request.
    const auto lifetime = ShareLink::lifetimeNamed(t.lifetime);
    if (!lifetime) return run.fail("--for takes 15m, 1h, 8h or window, not " + t.lifetime, Run::kUsage);
    ShareLink::create(t.groupID, *lifetime, [&run](std::shared_ptr<ShareLink> link, Info error) {
        if (!link) return run.fail(error.value_or("making the link failed"));
        // link and ends may be absent; the JSON then has an empty link and a null end.
        run.succeed({{"ok", true}, {"linkID", link->linkID}, {"link", link->link.value_or("")}, {"ends", wireDate(link->ends)}},
                    fmt::format("{}\nends {}", link->link.value_or(""), RecordText::date(link->ends)));
    });
}

void listLinks(Run& run, const LinkTargets& t) {
    ShareLink::load(t.groupID, [&run](std::optional<RecordList<ShareLink>> links, Info error) {
        if (!links) return run.fail(error.value_or("loading the links failed"));
        auto list = nlohmann::json::array();
        std::string text;
        for (const auto& link : *links) {
            // A link without a creator lists an empty createdBy.
            list.push_back({{"linkID", link->linkID}, {"ends", wireDate(link->ends)}, {"createdBy", link->createdBy.value_or("")}});
            text += fmt::format("{}  ends {}\n", link->linkID, RecordText::date(link->ends));
        }
        // An empty list gives the text "no live links" and an empty JSON array.
        run.succeed({{"ok", true}, {"links", list}}, links->empty() ? "no live links" : text);
    });
}

void revokeLink(Run& run, const LinkTargets& t) {
    // The link argument goes to the service as typed, whether it is an identifier or a whole link.
    ShareLink::revoke(t.groupID, t.link, [&run](std::int32_t code, Info info) {
        if (code != 0) return run.failStatus(code, info, "revoking the link failed");
        run.succeed({{"ok", true}}, "revoked");
    });
}

}  // namespace

void LinkCommands::add(CLI::App& app, Invocation& chosen) {
    auto targets = std::make_shared<LinkTargets>();
    auto* link = app.add_subcommand("link", "Make, list or revoke view-only links to a group's live map");
    // Exactly one of create, list or revoke must follow link.
    link->require_subcommand(1);

    auto* create = link->add_subcommand("create", "Make a link to the group's live map and print it with its end");
    create->add_option("id", targets->groupID, "Group identifier")->required();
    create->add_option("--for", targets->lifetime, "How long it lasts: 15m, 1h, 8h or window (never past the window)")
        ->capture_default_str();
    create->callback([&chosen, targets] {
        chosen.set(true, [targets](Run& run, std::shared_ptr<User>) { createLink(run, *targets); });
    });

    auto* list = link->add_subcommand("list", "List the group's live links: identifier and end");
    list->add_option("id", targets->groupID, "Group identifier")->required();
    list->callback([&chosen, targets] {
        chosen.set(true, [targets](Run& run, std::shared_ptr<User>) { listLinks(run, *targets); });
    });

    auto* revoke = link->add_subcommand("revoke", "End a link at once");
    revoke->add_option("id", targets->groupID, "Group identifier")->required();
    revoke->add_option("link", targets->link, "The link's identifier, or the whole link")->required();
    revoke->callback([&chosen, targets] {
        chosen.set(true, [targets](Run& run, std::shared_ptr<User>) { revokeLink(run, *targets); });
    });
}

}  // namespace kelpa::cli
