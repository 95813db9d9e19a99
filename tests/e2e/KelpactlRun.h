#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kelpa::e2e {

// One kelpactl installation: its own KELPA_HOME, pointed at one service.
class KelpactlRun {
public:
    struct Result {
        int exitCode = -1;
        std::string out;
        std::string err;
        nlohmann::json json() const;  // the --json document on standard output
    };

    KelpactlRun(std::filesystem::path home, std::string serviceURL);

    // Runs `kelpactl --json ARGS...` with `input` on standard input.
    Result json(const std::vector<std::string>& args, const std::string& input = "") const;
    // The same without --json, for the readable output.
    Result text(const std::vector<std::string>& args, const std::string& input = "") const;

    // A command that runs until stopped (--follow), started with --json in the background;
    // stopped and waited for when this goes.
    class Running {
    public:
        Running(pid_t pid, std::filesystem::path out, std::filesystem::path err);
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        std::string out() const;
        std::string err() const;
        // Polls the output until `done` holds for it, running `meanwhile` between polls; false
        // at the deadline.
        bool waitForOutput(const std::function<bool(const std::string&)>& done, const std::function<void()>& meanwhile,
                           std::chrono::milliseconds timeout) const;

    private:
        pid_t pid_;
        std::filesystem::path out_, err_;
    };
    std::unique_ptr<Running> start(const std::vector<std::string>& args) const;

    // The installation's device identifier, as kept in its preferences.
    std::string deviceID() const;
    const std::filesystem::path& home() const { return home_; }

private:
    Result run(std::vector<std::string> args, const std::string& input) const;
    // Starts kelpactl with its standard streams in files named after `name`; -1 on failure.
    pid_t spawn(std::vector<std::string> args, const std::string& input, const std::string& name) const;

    std::filesystem::path home_;
    std::string serviceURL_;
};

}  // namespace kelpa::e2e
