/*
 * Starts the agent script under /usr/bin/python3 with its stdin and stdout on two pipes, and
 * exchanges one JSON object per line with it. Every public call goes through command. It writes a
 * request, blocks until a newline-terminated answer arrives, and turns an answer that is not JSON
 * or not ok into std::runtime_error. The destructor asks the agent to quit, closes both streams
 * and reaps the child.
 */
#include "tests/web/Browser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

// posix_spawn passes this environment on, so the agent sees the test's variables.
extern char** environ;

namespace kelpa::testing {

Browser::Browser() {
    std::array<int, 2> in{}, out{};
    if (pipe(in.data()) != 0 || pipe(out.data()) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The child keeps only its dup'ed stdin and stdout; if it held the write end of its own input,
    // closing toAgent_ would never give it end of file.
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    // Debian's Selenium belongs to Debian's Python, whatever python3 comes first on PATH.
    std::vector<char*> argv{const_cast<char*>("/usr/bin/python3"), const_cast<char*>(KELPA_BROWSER_AGENT), nullptr};
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so that reading fromAgent_ sees end of file once the
    // agent exits.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        throw std::runtime_error("cannot start the browser agent");
    }
    toAgent_ = fdopen(in[1], "w");
    fromAgent_ = fdopen(out[0], "r");
}

Browser::~Browser() {
    try {
        // A failure here, such as an agent already gone, is swallowed so the destructor does not
        // throw.
        command({{"cmd", "quit"}});
    } catch (const std::exception&) {
    }
    if (toAgent_) std::fclose(toAgent_);
    if (fromAgent_) std::fclose(fromAgent_);
    int status = 0;
    // Waiting reaps the agent so it does not remain as a zombie.
    if (pid_ > 0) waitpid(pid_, &status, 0);
}

nlohmann::json Browser::command(const nlohmann::json& request) {
    const auto line = request.dump() + "\n";
    if (std::fputs(line.c_str(), toAgent_) < 0 || std::fflush(toAgent_) != 0)
        throw std::runtime_error("the browser agent has gone");
    std::string answer;
    std::array<char, 4096> chunk{};
    // fgets stops after 4095 bytes, so a longer answer arrives in chunks until one ends the line.
    // End of file leaves a partial or empty answer, which then fails to parse and throws.
    while (std::fgets(chunk.data(), chunk.size(), fromAgent_)) {
        answer += chunk.data();
        if (answer.ends_with('\n')) break;
    }
    const auto reply = nlohmann::json::parse(answer, nullptr, false);
    if (!reply.is_object()) throw std::runtime_error("the browser agent answered: " + answer);
    if (!reply.value("ok", false)) throw std::runtime_error(reply.value("error", "the browser failed"));
    return reply.value("value", nlohmann::json());
}

void Browser::open(const std::string& url, int width, int height, bool touch) {
    command({{"cmd", "open"}, {"url", url}, {"width", width}, {"height", height}, {"touch", touch}});
}

nlohmann::json Browser::eval(const std::string& script) { return command({{"cmd", "eval"}, {"js", script}}); }

bool Browser::waitUntil(const std::string& script, double seconds) {
    try {
        command({{"cmd", "wait"}, {"js", script}, {"timeout", seconds}});
        return true;
    } catch (const std::runtime_error& e) {
        // A timeout is told apart by the agent's error text starting with the exception's name;
        // every other failure still propagates.
        if (std::string(e.what()).starts_with("TimeoutException")) return false;
        throw;
    }
}

void Browser::screenshot(const std::string& path) { command({{"cmd", "screenshot"}, {"path", path}}); }

std::vector<std::string> Browser::consoleLog() {
    return command({{"cmd", "log"}}).get<std::vector<std::string>>();
}

}  // namespace kelpa::testing
