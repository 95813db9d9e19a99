/*
 * Creates share-link tokens from 16 random bytes through libsodium, turns a token into the SHA-256
 * hex string stored in its place, and checks that incoming text has a token's exact length and
 * alphabet before any lookup.
 */
#include "server/web/ShareToken.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace kelpa::server {
namespace {

constexpr std::size_t kTokenBytes = 16;
constexpr std::size_t kTokenChars = 22;  // 16 bytes in base64 without padding

}  // namespace

std::string ShareToken::make() {
    std::array<unsigned char, kTokenBytes> random{};
    randombytes_buf(random.data(), random.size());
    // One byte beyond the 22 characters holds the terminating NUL that sodium_bin2base64 writes;
    // the returned string leaves it out.
    std::array<char, kTokenChars + 1> text{};
    sodium_bin2base64(text.data(), text.size(), random.data(), random.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(text.data(), kTokenChars);
}

std::string ShareToken::hash(std::string_view token) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(token.data()), token.size());
    // The 32 digest bytes become 64 hex characters, plus room for the NUL.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return std::string(hex.data(), crypto_hash_sha256_BYTES * 2);
}

bool ShareToken::wellFormed(std::string_view token) {
    return token.size() == kTokenChars && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
           });
}

}  // namespace kelpa::server
