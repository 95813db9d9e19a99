#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kelpa::testing {

// A D-Bus session bus of the test's own: a dbus-daemon listening in a folder of the test, with
// no services it would start on demand, so only what the test runs answers on it. It ends with
// the object.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const std::filesystem::path& directory);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The bus's address for DBUS_SESSION_BUS_ADDRESS; empty when the daemon did not start.
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

}  // namespace kelpa::testing
