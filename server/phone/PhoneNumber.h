#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpa::server {

// Phone numbers are kept and compared in E.164 form ("+491512345678"). Clients send that
// form; older ones sent "+49" followed by the digits and separators as typed, which reads
// the same. A number without its country code cannot be placed and is refused.
class PhoneNumber {
public:
    static constexpr std::size_t kMaxLength = 32;
    static std::optional<std::string> parse(std::string_view text);
};

}  // namespace kelpa::server
