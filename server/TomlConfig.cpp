/*
 * Turns a TOML file into CLI11 config items. from_config parses the stream and checks each
 * top-level key against the known callback. It flattens the key's value, or each element of its
 * list, into strings through scalar, and returns the items sorted by name. where supplies the line
 * for error texts, and every failure leaves as CLI::ConfigError.
 */
#include "server/TomlConfig.h"

#include <fmt/format.h>
#include <toml.hpp>

namespace kelpa::server {
namespace {

std::string where(const toml::value& value) {
    return fmt::format("line {}", value.location().line());
}

std::string scalar(const std::string& key, const toml::value& value) {
    switch (value.type()) {
    case toml::value_t::string: return value.as_string().str;
    case toml::value_t::integer: return std::to_string(value.as_integer());
    // fmt prints the shortest form that reads back exactly, so 0.5 gives "0.5".
    case toml::value_t::floating: return fmt::format("{}", value.as_floating());
    case toml::value_t::boolean: return value.as_boolean() ? "true" : "false";
    default:
        // Tables, dates and nested lists end up here; inside a list this rejects each element that
        // is not a scalar.
        throw CLI::ConfigError(fmt::format("\"{}\" ({}) must be a string, a number or a boolean", key, where(value)));
    }
}

}  // namespace

TomlConfig::TomlConfig(std::string path, std::function<bool(const std::string&)> known)
    : path_(std::move(path)), known_(std::move(known)) {}

// Returns nothing: this reader never writes a configuration.
std::string TomlConfig::to_config(const CLI::App*, bool, bool, std::string) const { return {}; }

std::vector<CLI::ConfigItem> TomlConfig::from_config(std::istream& input) const {
    toml::value root;
    try {
        root = toml::parse(input, path_);
    } catch (const toml::syntax_error& e) {
        throw CLI::ConfigError(e.what());
    }
    std::vector<CLI::ConfigItem> items;
    for (const auto& [key, value] : root.as_table()) {
        if (!known_(key)) throw CLI::ConfigError(fmt::format("unknown key \"{}\" ({})", key, where(value)));
        CLI::ConfigItem item;
        item.name = key;
        if (value.is_array()) {
            for (const auto& element : value.as_array()) item.inputs.push_back(scalar(key, element));
        } else {
            item.inputs.push_back(scalar(key, value));
        }
        items.push_back(std::move(item));
    }
    // Table order is the hash's; report problems and apply values in a stable order.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return items;
}

}  // namespace kelpa::server
