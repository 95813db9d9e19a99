/*
 * Builds the server's Options from the command line and a TOML file through CLI11, then turns the
 * string options into typed fields. The config path is found by scanning argv before CLI11 parses,
 * because the TOML formatter needs that path when it is built. Every failure prints to stderr and
 * returns nullopt with exitCode set: 2 for the file's errors and this code's own checks, CLI11's
 * code otherwise, including --help.
 */
#include "server/Options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>

#include <CLI/CLI.hpp>

#include "server/TomlConfig.h"
#include "server/http/TrustedProxies.h"

namespace kelpa::server {
namespace {

// A number of seconds, minutes, hours or days ("90s", "30m", "24h", "7d"), up to ten years.
std::optional<std::int64_t> durationSeconds(const std::string& text) {
    // The ceiling is 3650 days in seconds.
    constexpr std::int64_t kLongest = 3650LL * 86400;
    // At least one digit and the unit letter are needed, so "s" alone is rejected.
    if (text.size() < 2) return std::nullopt;
    std::int64_t unit = 0;
    switch (text.back()) {
    case 's': unit = 1; break;
    case 'm': unit = 60; break;
    case 'h': unit = 3600; break;
    case 'd': unit = 86400; break;
    default: return std::nullopt;
    }
    std::int64_t count = 0;
    const char* end = text.data() + text.size() - 1;
    const auto [p, ec] = std::from_chars(text.data(), end, count);
    // Comparing the count with kLongest / unit before multiplying keeps the product within range.
    // For example, "7d" gives count 7 and unit 86400, so 604800. "5.5h" fails because parsing
    // stops at the '.', and "-5s" fails on count < 0.
    if (ec != std::errc() || p != end || count < 0 || count > kLongest / unit) return std::nullopt;
    return count * unit;
}

// HOST:PORT into its parts; false when malformed.
bool hostAndPort(const std::string& text, std::string& host, std::uint16_t& port) {
    // The split is at the last colon, so "::1:8080" gives host "::1" and port 8080. ":8080" is
    // rejected for its empty host, and "host:" fails because no digits follow the colon.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    int number = -1;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data() + colon + 1, end, number);
    if (ec != std::errc() || p != end || number < 0 || number > 65535) return false;
    // The host is not checked here; only the port must be 0 to 65535.
    host = text.substr(0, colon);
    port = static_cast<std::uint16_t>(number);
    return true;
}

// The configuration file named on the command line, else the installed one.
std::string configPath(int argc, char** argv) {
    // Accepts both "--config PATH" and "--config=PATH", and the first one found wins. A trailing
    // "--config" with no value is skipped.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--config" && i + 1 < argc) return argv[i + 1];
        if (arg.starts_with("--config=")) return std::string(arg.substr(9));
    }
    return KELPA_SERVER_CONFIG;
}

}  // namespace

std::optional<Options> Options::parse(int argc, char** argv, int& exitCode) {
    Options o;
    CLI::App app{"kelpa-server: shares live positions within small travel groups"};
    std::string listen = "127.0.0.1:8080";
    std::string passwordCost = "interactive";
    app.add_option("--db", o.database, "sqlite:PATH or postgresql://...")->capture_default_str();
    app.add_option("--listen", listen, "HOST:PORT to listen on (port 0 picks a free one)")
        ->capture_default_str();
    app.add_option("--profiles", o.profiles, "directory for profile pictures")->capture_default_str();
    auto* outbox = app.add_option("--sms-outbox", o.smsOutbox, "JSON-lines file for text messages")
                       ->capture_default_str();
    app.add_option("--sms-webhook", o.smsWebhook, "URL that text messages are POSTed to")
        ->excludes(outbox);
    app.add_option("--social-config", o.socialConfig,
                   "JSON file with the Facebook and Twitter application credentials (none: no social sign-in)")
        ->check(CLI::ExistingFile);
    auto* tlsCert = app.add_option("--tls-cert", o.tlsCert, "PEM certificate chain: serve HTTPS")
                        ->check(CLI::ExistingFile);
    auto* tlsKey = app.add_option("--tls-key", o.tlsKey, "PEM private key of the certificate")
                       ->check(CLI::ExistingFile);
    tlsCert->needs(tlsKey);
    tlsKey->needs(tlsCert);
    app.add_option("--access-log", o.accessLog, "access log file, - for stderr, off for none")
        ->capture_default_str();
    app.add_option("--access-log-format", o.accessLogFormat, "json (an object a line) or text")
        ->check(CLI::IsMember({"json", "text"}))->capture_default_str();
    std::string admin = "127.0.0.1:9464";
    app.add_option("--admin-listen", admin, "HOST:PORT for /healthz and /metrics, or off")->capture_default_str();
    app.add_option("--trusted-proxy", o.trustedProxies,
                   "a proxy (CIDR or address) whose X-Forwarded-For names the client; repeatable")
        ->check([](const std::string& cidr) -> std::string {
            return TrustedProxies::parse(cidr) ? "" : "expects an address or CIDR, such as 10.0.0.0/8";
        });
    app.add_option("--io-threads", o.ioThreads, "network threads (0: half the cores)")
        ->check(CLI::Range(0, 64))->capture_default_str();
    app.add_option("--max-devices", o.maxDevicesPerUser, "devices bound per user")
        ->check(CLI::Range(1, 1000))->capture_default_str();
    std::string trackRetention = "24h";
    app.add_option("--track-retention", trackRetention,
                   "how long tracks are kept after their group's end: a number with s, m, h or d")
        ->capture_default_str();
    app.add_option("--public-url", o.publicUrl,
                   "the service's public address for share links (default: the address each request came to)")
        ->check([](const std::string& url) -> std::string {
            return url.starts_with("http://") || url.starts_with("https://") ? "" : "expects http:// or https://";
        });
    app.add_option("--leaflet-dir", o.leafletDir, "folder holding Leaflet (leaflet.js, leaflet.css, images/) for share pages")
        ->capture_default_str();
    app.add_option("--tile-url", o.tileUrl, "map tiles of share pages: a URL with {z}, {x}, {y} and optionally {s}")
        ->check([](const std::string& url) -> std::string {
            return url.starts_with("http://") || url.starts_with("https://") ? "" : "expects http:// or https://";
        })
        ->capture_default_str();
    app.add_option("--tile-attribution", o.tileAttribution, "the credit share pages show for the tiles")
        ->capture_default_str();
    app.add_option("--password-cost", passwordCost, "argon2id cost: interactive or minimal")
        ->check(CLI::IsMember({"interactive", "minimal"}))->capture_default_str();

    // Every option above can also come from the configuration file; the command line wins.
    const std::string config = configPath(argc, argv);
    app.set_config("--config", KELPA_SERVER_CONFIG,
                   "TOML file of options, each key a long option without its dashes (read when it exists; "
                   "\"\" for none)");
    // The formatter receives the path from the scan above and a test that tells whether a key
    // names an option that may be set from a file, matched as "--" plus the key.
    app.config_formatter(std::make_shared<TomlConfig>(config, [&app](const std::string& key) {
        const auto* option = app.get_option_no_throw("--" + key);
        return option && option->get_configurable();
    }));
    // Keys in the file that match no option make parsing throw. ConfigError is caught before
    // ParseError, from which it derives, so file errors get exit code 2 and name the file.
    app.allow_config_extras(CLI::config_extras_mode::error);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ConfigError& e) {
        std::fprintf(stderr, "kelpa-server: %s: %s\n", config.c_str(), e.what());
        exitCode = 2;
        return std::nullopt;
    } catch (const CLI::ParseError& e) {
        exitCode = app.exit(e);
        return std::nullopt;
    }
    if (!hostAndPort(listen, o.host, o.port)) {
        std::fprintf(stderr, "--listen expects HOST:PORT, got %s\n", listen.c_str());
        exitCode = 2;
        return std::nullopt;
    }
    // "off" clears adminHost, and the server then starts no admin listener.
    if (admin == "off") {
        o.adminHost.clear();
    } else if (!hostAndPort(admin, o.adminHost, o.adminPort)) {
        std::fprintf(stderr, "--admin-listen expects HOST:PORT or off, got %s\n", admin.c_str());
        exitCode = 2;
        return std::nullopt;
    }
    const auto retention = durationSeconds(trackRetention);
    if (!retention) {
        std::fprintf(stderr, "--track-retention expects a number with s, m, h or d, got %s\n", trackRetention.c_str());
        exitCode = 2;
        return std::nullopt;
    }
    o.trackRetentionSeconds = *retention;
    while (o.publicUrl.ends_with('/')) o.publicUrl.pop_back();
    o.cheapPasswordHashing = passwordCost == "minimal";
    // hardware_concurrency may report 0, and the max keeps at least one thread. For example, 8
    // cores gives 4 threads, and 1 core gives 0, raised to 1.
    if (o.ioThreads == 0) o.ioThreads = std::max(1, static_cast<int>(std::thread::hardware_concurrency() / 2));
    return o;
}

}  // namespace kelpa::server
