/*
 * Runs the two-step phone verification. send normalises the typed number, stores it in the
 * preferences under kNumberKey and asks the service to text a code. verify reads that stored
 * number and submits it with the typed code through the user. The stored number is removed only
 * after a successful verify, so verify must follow a send and can be retried after a wrong code.
 */
#include "cli/PhoneCommands.h"

#include "cli/Invocation.h"
#include "cli/Run.h"
#include "client/model/Functions.h"
#include "client/model/User.h"
#include "client/service/API.h"
#include "platform/Environment.h"
#include "platform/Preferences.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace kelpa::cli {

namespace {
struct PhoneOptions {
    std::string number;
    std::string code;
};

platform::Preferences& preferences() { return *platform::Environment::current()->preferences; }

void sendCode(Run& run, const std::string& typedNumber) {
    // A number that cannot be formatted fails the run before anything is stored or sent.
    const auto number = Functions::getFormattedPhoneNumberFromPhoneNumber(typedNumber);
    if (!number) {
        return run.fail(fmt::format("\"{}\" is not a phone number: write it as you dial it, or with its country code",
                                    typedNumber));
    }
    // The code is the service's; what this installation keeps is the number it went to, so
    // that "phone verify" saves that number.
    preferences().set(PhoneCommands::kNumberKey, *number);
    // Any nonzero result fails, and the number stays stored even then.
    API::sendSMS("", *number, [&run, number = *number](std::int32_t result) {
        if (result != 0) return run.fail(fmt::format("sending the code failed (code {})", result));
        run.succeed({{"ok", true}, {"phoneNumber", number}},
                    fmt::format("code sent to {}: run kelpactl phone verify CODE", number));
    });
}

void verify(Run& run, const std::shared_ptr<User>& user, const std::string& typed) {
    const auto number = preferences().string(PhoneCommands::kNumberKey);
    // Without a prior send there is no stored number, and the run fails without a request.
    if (!number) return run.fail("no code was sent: run kelpactl phone send NUMBER first");
    user->updatePhoneNumber(*number, typed, [&run, number = *number](std::int32_t result, Info info) {
        // A wrong code gets its own message; every other nonzero result goes through failStatus.
        if (result == 1 && info == User::kWrongCodeInfo) return run.fail("code is not equal to code");
        if (result != 0) return run.failStatus(result, info, "saving the phone number failed");
        preferences().remove(PhoneCommands::kNumberKey);
        run.succeed({{"ok", true}, {"phoneNumber", number}}, "phone number " + number + " verified");
    });
}
}  // namespace

void PhoneCommands::add(CLI::App& app, Invocation& chosen) {
    auto options = std::make_shared<PhoneOptions>();
    auto* phone = app.add_subcommand("phone", "Verify the phone number of the signed-in user");
    phone->require_subcommand(1);

    auto* send = phone->add_subcommand("send", "Send a verification code by text message");
    send->add_option("number", options->number, "Phone number")->required();
    send->callback([&chosen, options] {
        // A number made only of spaces and tabs is rejected during parsing; the ValidationError
        // becomes a usage error in Application.
        if (options->number.find_first_not_of(" \t") == std::string::npos) {
            throw CLI::ValidationError("number", "must not be empty");
        }
        chosen.set(true, [options](Run& run, std::shared_ptr<User>) { sendCode(run, options->number); });
    });

    auto* check = phone->add_subcommand("verify", "Save the phone number when the code matches");
    check->add_option("code", options->code, "The four-digit code received")->required();
    check->callback([&chosen, options] {
        chosen.set(true, [options](Run& run, std::shared_ptr<User> user) { verify(run, user, options->code); });
    });
}

}  // namespace kelpa::cli
