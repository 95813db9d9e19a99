/*
 * Static readers that turn a possibly absent JSON reply into a status, a yes-or-no flag, a list, a
 * single record or an error text; each first checks that a reply came and has the needed shape, so
 * callers never dereference a missing reply.
 */
#include "client/service/Reply.h"

#include "client/service/JSONConversion.h"

namespace kelpa {

std::int32_t Reply::code(const nlohmann::json& reply) { return JSONConversion::integer(reply, "code"); }

std::optional<std::string> Reply::info(const nlohmann::json& reply) {
    return JSONConversion::unchangedText(reply, "info");
}

// Only a JSON boolean true counts: a string "true" or the number 1 reads as no.
bool Reply::flag(const API::Reply& reply, const char* name) {
    if (!reply || !reply->is_object()) return false;
    const auto found = reply->find(name);
    return found != reply->end() && found->is_boolean() && found->get<bool>();
}

StatusResult Reply::status(const API::Reply& reply) {
    if (!reply || !reply->is_object()) return {1, std::string(kUnknownError)};
    // A present reply yields its "code", 0 when absent, plus "info" when sent:
    // {"code":7,"info":"full"} gives {7, "full"}, and {} gives {0, none}.
    if (auto text = info(*reply)) return {code(*reply), std::move(text)};
    return {code(*reply), std::nullopt};
}

const nlohmann::json* Reply::list(const API::Reply& reply, const char* member) {
    if (!reply) return nullptr;
    const nlohmann::json* value = &*reply;
    if (member) value = JSONConversion::member(*reply, member);
    return value && value->is_array() ? value : nullptr;
}

const nlohmann::json* Reply::object(const API::Reply& reply) {
    // An envelope carrying "code" or "info" is a refusal, not the record.
    if (!reply || !reply->is_object() || JSONConversion::member(*reply, "info") ||
        JSONConversion::member(*reply, "code")) {
        return nullptr;
    }
    return &*reply;
}

std::string Reply::objectError(const API::Reply& reply) {
    if (reply && reply->is_object()) {
        if (auto text = info(*reply)) return *text;
    }
    return kUnknownError;
}

}  // namespace kelpa
