#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace kelpa::platform {

// Lenient reads of the answers other services send: a member that is missing or of another
// type reads as empty (or 0), and so does any member of something that is not an object.
class JsonFields {
public:
    static std::string text(const nlohmann::json& object, const char* key) {
        const auto* member = find(object, key);
        return member && member->is_string() ? member->get<std::string>() : std::string();
    }
    static long number(const nlohmann::json& object, const char* key) {
        const auto* member = find(object, key);
        return member && member->is_number() ? member->get<long>() : 0;
    }
    // The member if it is an object itself; none otherwise.
    static const nlohmann::json* object(const nlohmann::json& object, const char* key) {
        const auto* member = find(object, key);
        return member && member->is_object() ? member : nullptr;
    }

private:
    static const nlohmann::json* find(const nlohmann::json& object, const char* key) {
        if (!object.is_object()) return nullptr;
        const auto it = object.find(key);
        return it != object.end() ? &*it : nullptr;
    }
};

}  // namespace kelpa::platform
