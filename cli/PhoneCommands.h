#pragma once

namespace CLI {
class App;
}

namespace kelpa::cli {

struct Invocation;

// phone send NUMBER, phone verify CODE: the service texts a four-digit code to the number,
// which this installation remembers; the code typed back saves that number.
class PhoneCommands {
public:
    static constexpr const char* kNumberKey = "kelpactl.verificationNumber";

    static void add(CLI::App& app, Invocation& chosen);
};

}  // namespace kelpa::cli
