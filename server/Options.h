#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelpa::server {

// The server's command line. Defaults give a working server on a SQLite file in the
// working directory.
struct Options {
    std::string database = "sqlite:kelpa.db";
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    std::string profiles = "profiles";
    std::string smsOutbox = "sms-outbox.jsonl";
    std::string smsWebhook;
    // The social networks whose sign-ins are accepted, and how to check their tokens (JSON).
    std::string socialConfig;
    // HTTPS when both are given: a PEM certificate chain and its PEM private key.
    std::string tlsCert;
    std::string tlsKey;
    std::string accessLog = "-";
    // "json": a JSON object a line; "text": a plain line.
    std::string accessLogFormat = "json";
    // Health and metrics: never on the public address. Empty host: none.
    std::string adminHost = "127.0.0.1";
    std::uint16_t adminPort = 9464;
    // Proxies whose X-Forwarded-For names the client (CIDR or single addresses).
    std::vector<std::string> trustedProxies;
    // Network threads; by default half the cores (at least one), leaving the rest to the
    // database worker, its flusher and the side pool.
    int ioThreads = 0;
    int maxDevicesPerUser = 10;
    // How long a group's tracks are kept after its end.
    std::int64_t trackRetentionSeconds = 24 * 3600;
    // The address people reach the service at ("https://kelpa.example"), for share links;
    // empty: the address each request came to.
    std::string publicUrl;
    // What share pages draw their map with: Leaflet's folder, and the tiles and their credit.
    std::string leafletDir = "/usr/share/javascript/leaflet";
    std::string tileUrl = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    std::string tileAttribution = "© OpenStreetMap contributors";
    // Tests and sanitizer builds use libsodium's minimum argon2id cost.
    bool cheapPasswordHashing = false;

    // Parses argv; on --help or an error prints and returns nullopt with the exit code.
    static std::optional<Options> parse(int argc, char** argv, int& exitCode);
};

}  // namespace kelpa::server
