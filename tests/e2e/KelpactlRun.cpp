/*
 * Runs the kelpactl binary as child processes for end-to-end tests, each KelpactlRun bound to one
 * home directory and one service URL. spawn builds the argument list (binary, --service URL, then
 * the caller's arguments) and an environment whose KELPA_HOME is this home. It sends standard
 * input, output and error to files in the home named after a tag. One-shot calls (json, text) use
 * the tag "run" and wait for exit. start uses "background" and returns a Running, which polls its
 * output file and stops the child when destroyed. File names are fixed per tag, so each one-shot
 * run overwrites the previous run's files.
 */
#include "KelpactlRun.h"

#include <fstream>
#include <sstream>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelpa::e2e {

namespace {
// A file that cannot be opened yields an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

nlohmann::json KelpactlRun::Result::json() const {
    // Parsing runs with exceptions off. Empty or malformed output becomes a null document instead
    // of throwing.
    auto parsed = nlohmann::json::parse(out, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

KelpactlRun::KelpactlRun(std::filesystem::path home, std::string serviceURL)
    : home_(std::move(home)), serviceURL_(std::move(serviceURL)) {
    std::filesystem::create_directories(home_);
}

KelpactlRun::Result KelpactlRun::json(const std::vector<std::string>& args, const std::string& input) const {
    // --json comes before the caller's arguments, right after --service and its URL.
    std::vector<std::string> all{"--json"};
    all.insert(all.end(), args.begin(), args.end());
    return run(std::move(all), input);
}

KelpactlRun::Result KelpactlRun::text(const std::vector<std::string>& args, const std::string& input) const {
    return run(args, input);
}

// Standard input, output and error go through files: the outputs are small, and files
// cannot fill up and block the way pipes can.
pid_t KelpactlRun::spawn(std::vector<std::string> args, const std::string& input, const std::string& name) const {
    const auto in = home_ / (name + "-stdin.txt"), out = home_ / (name + "-stdout.txt"),
               err = home_ / (name + "-stderr.txt");
    // Written even when empty, so the child always reads from an existing file.
    std::ofstream(in) << input;

    std::vector<std::string> argv{KELPACTL_BINARY, "--service", serviceURL_};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // The pointers point into the strings in argv, which outlive the posix_spawn call.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::vector<std::string> env{"KELPA_HOME=" + home_.string()};
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Inherited KELPA_HOME and KELPA_SERVICE_URL are dropped, so only this home and the
        // --service argument apply.
        if (!entry.starts_with("KELPA_HOME=") && !entry.starts_with("KELPA_SERVICE_URL=")) env.push_back(entry);
    }
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0, 1 and 2 are reopened in the child. O_TRUNC clears what an earlier run with
    // the same tag left.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn reports failure through its return value, and pid is reset to -1 then.
    if (posix_spawn(&pid, KELPACTL_BINARY, &actions, nullptr, cargv.data(), cenv.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

namespace {
int waitFor(pid_t pid) {
    int status = 0;
    // Retries only when interrupted by a signal.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit gives its status. A signal gives 128 plus its number, so SIGTERM (15) becomes
    // 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

KelpactlRun::Result KelpactlRun::run(std::vector<std::string> args, const std::string& input) const {
    Result result;
    // exitCode stays -1 when the spawn failed. The output files are read only after the child has
    // exited.
    if (const pid_t pid = spawn(std::move(args), input, "run"); pid > 0) result.exitCode = waitFor(pid);
    result.out = readFile(home_ / "run-stdout.txt");
    result.err = readFile(home_ / "run-stderr.txt");
    return result;
}

KelpactlRun::Running::Running(pid_t pid, std::filesystem::path out, std::filesystem::path err)
    : pid_(pid), out_(std::move(out)), err_(std::move(err)) {}

KelpactlRun::Running::~Running() {
    // A pid of -1 from a failed spawn is skipped.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Reaping after SIGTERM leaves no zombie behind.
    waitFor(pid_);
}

std::string KelpactlRun::Running::out() const { return readFile(out_); }
std::string KelpactlRun::Running::err() const { return readFile(err_); }

bool KelpactlRun::Running::waitForOutput(const std::function<bool(const std::string&)>& done,
                                         const std::function<void()>& meanwhile,
                                         std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each poll rereads the whole output file, then sleeps 50 ms. meanwhile lets the caller pump
    // other work in between.
    while (!done(out())) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (meanwhile) meanwhile();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::unique_ptr<KelpactlRun::Running> KelpactlRun::start(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"--json"};
    all.insert(all.end(), args.begin(), args.end());
    // A background command gets an empty standard input.
    const pid_t pid = spawn(std::move(all), "", "background");
    return std::make_unique<Running>(pid, home_ / "background-stdout.txt", home_ / "background-stderr.txt");
}

std::string KelpactlRun::deviceID() const {
    auto prefs = nlohmann::json::parse(readFile(home_ / "preferences.json"), nullptr, false);
    // An empty string when the preferences file is missing, unparsable or not an object, or when
    // the key is absent.
    return prefs.is_object() ? prefs.value("kDeviceID", "") : "";
}

}  // namespace kelpa::e2e
