/*
 * Runs a dbus-daemon as a child process with a configuration written into the given folder, reads
 * the bus address it prints and stops it when the object goes. The constructor writes bus.conf,
 * spawns the daemon with its output on a pipe and its errors in bus.log, and waits up to ten
 * seconds for the first line, which becomes address(). If the pipe or the spawn fails, pid_ stays
 * −1 and the address stays empty. A daemon that started but printed nothing still has its pid and
 * is ended in the destructor.
 */
#include "PrivateSessionBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <vector>

// Passes this process's environment to the daemon.
extern char** environ;

namespace kelpa::testing {

namespace {
constexpr auto kStartLimit = std::chrono::seconds(10);

// A session bus that anybody on it may use, that starts no services and listens in `directory`.
void writeConfiguration(const std::filesystem::path& file, const std::filesystem::path& directory) {
    // unix:dir lets the daemon make its socket inside the folder. The policy lets any client own
    // any name and send anywhere.
    std::ofstream(file) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << directory.string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// The first line the daemon writes, within the limit.
std::string readLine(int fd) {
    // Each poll waits only for the time left before the deadline. A timeout, a poll error, end of
    // file or a read error all give an empty string, and anything after the first newline is
    // dropped.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return {};
        char chunk[256];
        const auto n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return {};
        line.append(chunk, static_cast<std::size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}
}  // namespace

PrivateSessionBus::PrivateSessionBus(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    const auto configuration = directory / "bus.conf";
    writeConfiguration(configuration, directory);

    int output[2];
    // Both ends are close-on-exec so they do not leak into the child. The copy dup2 puts on the
    // child's stdout does not inherit that flag.
    if (::pipe2(output, O_CLOEXEC) != 0) return;
    std::vector<std::string> args{"dbus-daemon", "--config-file=" + configuration.string(), "--print-address", "--nofork"};
    std::vector<char*> argv;
    // argv points into the strings in args, which must outlive the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    // What the daemon says (an fd limit it may not raise, say) goes beside its configuration.
    posix_spawn_file_actions_addopen(&actions, 2, (directory / "bus.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (rc != 0) pid_ = -1;
    else address_ = readLine(output[0]);
    ::close(output[0]);
}

PrivateSessionBus::~PrivateSessionBus() {
    // pid_ is −1 when the spawn failed, so there is no process to stop.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace kelpa::testing
