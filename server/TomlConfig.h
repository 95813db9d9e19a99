#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace kelpa::server {

// Reads the server's TOML configuration file for CLI11: each top-level key is a long option
// without its dashes (`admin-listen = "0.0.0.0:9464"`), a list gives a repeatable option its
// values. Options given on the command line keep their values. An unknown key or a value
// that is neither a string, a number, a boolean nor a list of those stops with its name and
// line.
class TomlConfig : public CLI::Config {
  public:
    TomlConfig(std::string path, std::function<bool(const std::string&)> known);

    std::string to_config(const CLI::App*, bool, bool, std::string) const override;
    std::vector<CLI::ConfigItem> from_config(std::istream& input) const override;

  private:
    std::string path_;
    std::function<bool(const std::string&)> known_;
};

}  // namespace kelpa::server
