/*
 * Builds a fresh platform::Environment for each test and installs it process-wide. It holds a
 * temporary home with a Documents folder and a preferences file, a virtual-clock main queue
 * starting at a fixed local time, a fake HTTP client, and a log sink that collects lines. The
 * destructor drains the queue while the environment is still installed, then uninstalls it and
 * deletes the home.
 */
#include "TestEnvironment.h"

#include "platform/CurlHttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/Preferences.h"
#include "platform/WorkerPool.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

namespace kelpa::testing {

namespace {
std::filesystem::path makeTemporaryHome() {
    std::random_device device;
    // create_directory returns false when the random name already exists, so another name is
    // tried; after 100 taken names it throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto dir = std::filesystem::temp_directory_path() / ("kelpa-test-" + std::to_string(device()));
        if (std::filesystem::create_directory(dir)) return dir;
    }
    throw std::runtime_error("cannot make a temporary directory");
}

// 2026-03-02 09:00:00 local time: a fixed, ordinary day for every test.
platform::MainQueue::Clock::time_point startOfTests() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    // tm_mon counts from zero, so 2 is the third month; tm_isdst -1 lets mktime decide daylight
    // saving for the machine's zone.
    tm.tm_mon = 2;
    tm.tm_mday = 2;
    tm.tm_hour = 9;
    tm.tm_isdst = -1;
    return platform::MainQueue::Clock::from_time_t(std::mktime(&tm));
}
}  // namespace

TestEnvironment::TestEnvironment() : home_(makeTemporaryHome()) {
    loop_ = std::make_shared<platform::HeadlessMainQueue>(platform::HeadlessMainQueue::ClockMode::Virtual,
                                                          startOfTests());
    http_ = std::make_shared<platform::FakeHttpClient>();
    env_ = std::make_shared<platform::Environment>();
    env_->mainQueue = loop_;
    env_->workers = std::make_shared<platform::WorkerPool>();
    env_->http = http_;
    env_->preferences = std::make_shared<platform::Preferences>(home_ / "preferences.json");
    env_->notifications = std::make_shared<platform::NotificationCenter>();
    // Numbers without a country code read as German ones, whatever the machine's locale.
    env_->phoneRegion = "DE";
    env_->documentsDirectory = home_ / "Documents";
    std::filesystem::create_directories(env_->documentsDirectory);
    // Appends under logMutex_, so logLines gets a consistent copy whichever thread writes.
    env_->logSink = [this](std::string_view line) {
        std::lock_guard lock(logMutex_);
        log_.emplace_back(line);
    };
    platform::Environment::install(env_);
}

TestEnvironment::~TestEnvironment() {
    // Pending tasks run first, so they still find this environment installed and the home present.
    loop_->runUntilIdle();
    platform::Environment::install(nullptr);
    env_.reset();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}

// Only env_->http changes; http_ still refers to the fake client.
void TestEnvironment::useRealNetwork() { env_->http = std::make_shared<platform::CurlHttpClient>(); }

std::vector<std::string> TestEnvironment::logLines() const {
    std::lock_guard lock(logMutex_);
    return log_;
}

// Matches whole lines exactly, not substrings.
bool TestEnvironment::logged(const std::string& line) const {
    auto lines = logLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace kelpa::testing
