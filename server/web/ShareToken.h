#pragma once

#include <string>
#include <string_view>

namespace kelpa::server {

// The secret part of a share link: 128 random bits as URL-safe base64 (22 characters), and
// the hash the service keeps in its place.
class ShareToken {
public:
    static std::string make();
    // SHA-256 of the token, in lower-case hex.
    static std::string hash(std::string_view token);
    // Whether the text has a token's shape, so that nothing else is looked up.
    static bool wellFormed(std::string_view token);
};

}  // namespace kelpa::server
