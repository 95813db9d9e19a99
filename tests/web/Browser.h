#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelpa::testing {

// A headless Chromium that a test drives as a person's browser, through Selenium in a child
// process (browser_agent.py). Each call waits for the browser's answer; a failing command
// throws std::runtime_error with the browser's message.
class Browser {
public:
    Browser();
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Opens the address in a window of this size; `touch` makes it a phone's screen.
    void open(const std::string& url, int width = 1280, int height = 800, bool touch = false);
    // Runs a script in the page ("return ...") and gives its value.
    nlohmann::json eval(const std::string& script);
    // Waits until the script returns true; false when it did not within the time.
    bool waitUntil(const std::string& script, double seconds = 5);
    void screenshot(const std::string& path);
    // What the page wrote to the console (and the browser's own errors, such as blocked loads).
    std::vector<std::string> consoleLog();

private:
    nlohmann::json command(const nlohmann::json& request);

    pid_t pid_ = -1;
    std::FILE* toAgent_ = nullptr;
    std::FILE* fromAgent_ = nullptr;
};

}  // namespace kelpa::testing
