/*
 * Scans the whole outbox file and keeps the last four-digit code found in a text to a matching
 * number, so the newest such text wins. A missing file or no match gives nullopt.
 */
#include "SmsOutbox.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>

namespace kelpa::testing {

std::optional<std::string> SmsOutbox::lastCodeTo(const std::string& path, const std::string& digits) {
    std::ifstream in(path);
    std::optional<std::string> code;
    for (std::string line; std::getline(in, line);) {
        // Parsing without exceptions turns a malformed line into a discarded value, which
        // is_object then skips.
        const auto message = nlohmann::json::parse(line, nullptr, false);
        if (!message.is_object() || message.value("to", "").find(digits) == std::string::npos) continue;
        const std::string body = message.value("body", "");
        std::smatch found;
        if (std::regex_search(body, found, std::regex(R"(\b\d{4}\b)"))) code = found.str();
    }
    return code;
}

}  // namespace kelpa::testing
