/*
 * Parses the command line into one chosen command, prepares the environment, then drives that
 * command on the headless main queue and returns its exit code. Each command group's add registers
 * subcommands whose parse callbacks fill the shared Invocation with a start function. run then
 * checks the phone region, redirects diagnostics, posts the start onto the queue and runs the
 * queue until idle. The exit code comes from Run, so every command must end by succeeding or
 * failing through it.
 */
#include "cli/Application.h"

#include "cli/AccountCommands.h"
#include "cli/Console.h"
#include "cli/GroupCommands.h"
#include "cli/Invocation.h"
#include "cli/PhoneCommands.h"
#include "cli/LinkCommands.h"
#include "cli/ProfileCommands.h"
#include "cli/Run.h"
#include "cli/Session.h"
#include "cli/ShareCommand.h"
#include "cli/SocialCommands.h"
#include "cli/SocialLoginCommand.h"
#include "client/service/API.h"
#include "platform/Environment.h"
#include "platform/HeadlessMainQueue.h"
#include "platform/phone/PhoneNumbers.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

namespace kelpa::cli {

namespace {
// Filled by the parser through the flag and option bindings below; an empty service or region
// means the option was not given.
struct GlobalOptions {
    bool json = false;
    bool verbose = false;
    std::string service;
    std::string region;
};

// Diagnostic lines go to the error stream only with --verbose; the previous sink comes back
// when the run ends, so an in-process caller keeps its own.
class LogRedirect {
public:
    // The current sink is copied before it is replaced. The console is captured by reference, so
    // it must outlive this object.
    LogRedirect(platform::Environment& env, Console& console, bool verbose) : env_(env), saved_(env.logSink) {
        if (verbose) {
            env.logSink = [&console](std::string_view line) { console.error(line); };
        } else {
            env.logSink = [](std::string_view) {};
        }
    }
    ~LogRedirect() { env_.logSink = saved_; }

private:
    platform::Environment& env_;
    platform::Environment::LogSink saved_;
};

// Prints the message and a hint, and returns the usage exit code for errors in what was typed.
int usageError(Console& console, const std::string& message) {
    console.error(message);
    console.error("Run with --help for more information.");
    return Run::kUsage;
}
}  // namespace

int Application::run(const std::vector<std::string>& arguments, Console& console) {
    CLI::App app{"kelpactl: share live positions with a small group of travellers", "kelpactl"};
    GlobalOptions global;
    app.add_flag("--json", global.json, "Print one JSON document instead of text");
    app.add_flag("-v,--verbose", global.verbose, "Write diagnostic lines to standard error");
    app.add_option("--service", global.service, "Service base URL (also KELPA_SERVICE_URL)");
    app.add_option("--region", global.region,
                   "Home region of phone numbers written without a country code, such as DE (also KELPA_REGION; "
                   "default: the locale's country, else DE)");
    app.require_subcommand(1);
    // Global options may also follow the command: "kelpactl groups --json".
    app.fallthrough();

    Invocation chosen;
    AccountCommands::add(app, chosen);
    GroupCommands::add(app, chosen);
    LinkCommands::add(app, chosen);
    ShareCommand::add(app, chosen);
    SocialCommands::add(app, chosen);
    SocialLoginCommand::add(app, chosen);
    PhoneCommands::add(app, chosen);
    ProfileCommands::add(app, chosen);

    // The parser expects a program name before the arguments; the pointers stay valid because
    // arguments outlives the parse.
    std::vector<const char*> argv{"kelpactl"};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        console.print(app.help());
        return Run::kSuccess;
    } catch (const CLI::CallForAllHelp&) {
        console.print(app.help("", CLI::AppFormatMode::All));
        return Run::kSuccess;
    } catch (const CLI::ParseError& error) {
        return usageError(console, error.what());
    }
    // Parsing can succeed without any callback setting a start function, and this catches that
    // case.
    if (!chosen.start) return usageError(console, "a command is required");

    std::string regionError;
    const char* regionVariable = std::getenv("KELPA_REGION");
    // The option wins over the variable. With --region FR and KELPA_REGION=DE the region passed is
    // FR; with neither, an empty string is passed.
    const auto region = platform::PhoneNumbers::homeRegion(
        !global.region.empty() ? global.region : regionVariable ? regionVariable : "", regionError);
    if (!region) return usageError(console, regionError);

    auto env = platform::Environment::current();
    env->phoneRegion = *region;
    // Only the headless queue offers run and runUntilIdle, which drive the command below.
    auto queue = std::dynamic_pointer_cast<platform::HeadlessMainQueue>(env->mainQueue);
    if (!queue) {
        console.error("kelpactl needs the headless main queue");
        return Run::kFailure;
    }
    // Set up after the last early return before the command, and restored by its destructor on
    // every return that follows.
    LogRedirect logRedirect(*env, console, global.verbose);
    if (!global.service.empty()) API::setServiceBaseURL(global.service);

    Run run(console, *queue, global.json);
    // The command starts from the queue, so that an immediate ending stops a running loop.
    queue->post([&run, &chosen] {
        // Commands that need no user start at once with a null user; the others start only once
        // Session::withUser hands one over.
        if (!chosen.needsUser) {
            chosen.start(run, nullptr);
            return;
        }
        Session::withUser(run, [&run, &chosen](std::shared_ptr<User> user) { chosen.start(run, std::move(user)); });
    });
    queue->run();
    // Follow-ups that a command does not wait for (invitations of a new group, reloads) still
    // go out before the process ends.
    queue->runUntilIdle();
    // An empty exit code means no succeed or fail reached Run.
    if (!run.exitCode()) {
        console.error("kelpactl: the command ended without a result");
        return Run::kFailure;
    }
    return *run.exitCode();
}

}  // namespace kelpa::cli
