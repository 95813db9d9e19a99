// How soon the other members see a member move: ten installations on the real clock against
// a real kelpa-server, each with the live map on screen and a car replaying a track in real
// time. For each position a member reports and each other member, the time from the report
// going out to that member's pin standing there or at a later report; p50 and p99 over all
// of them. With pushes (the app's way) or with the download timer alone (--timer-only).
//   live-latency --service http://127.0.0.1:PORT [--timer-only] [--seconds 60] [--members 10]
#include "BenchGroup.h"
#include "client/app/AppDelegate.h"
#include "client/location/KelpaAnnotation.h"
#include "client/model/Device.h"
#include "client/model/Functions.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/User.h"
#include "client/service/API.h"
#include "platform/FormEncoding.h"
#include "platform/push/WebSocketPushService.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>

using namespace kelpa;
using namespace kelpa::bench;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

namespace {

// A place as a pin stands at it (single precision), to match reports with pins.
using Place = std::pair<float, float>;

// The reports of one member as they went out, in order.
class ReportLog {
public:
    struct Report {
        Steady::time_point sent;
        Place place;
    };
    void sent(Place place) {
        std::lock_guard lock(mutex_);
        reports_.push_back({Steady::now(), place});
    }
    std::vector<Report> reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

class TimedReports : public platform::HttpClient {
public:
    TimedReports(std::shared_ptr<platform::HttpClient> inner, ReportLog& log) : inner_(std::move(inner)), log_(log) {}
    std::optional<platform::HttpResponse> send(const platform::HttpRequest& request) override {
        const auto form = platform::FormEncoding::decode(request.body);
        auto field = [&](const char* name) -> std::optional<std::string> {
            for (const auto& [key, value] : form)
                if (key == name) return value;
            return std::nullopt;
        };
        if (field("action") == "200" && field("lati") && field("longi"))
            log_.sent({std::stof(*field("lati")), std::stof(*field("longi"))});
        return inner_->send(request);
    }

private:
    std::shared_ptr<platform::HttpClient> inner_;
    ReportLog& log_;
};

// What the app does with its push stream: registers the token, routes each push.
class PushRouter : public platform::PushReceiver {
public:
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& tokenBytes) override {
        Device::updateDeviceToken(tokenBytes);
        registered = true;
    }
    void didFailToRegisterForRemoteNotificationsWithError(const std::string&) override {}
    void didReceiveRemoteNotification(const nlohmann::json& payload) override {
        AppDelegate::routeRemoteNotification(payload);
    }
    bool registered = false;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("How soon the members of a car group see each other move on the live map");
    std::string service;
    bool timerOnly = false;
    int seconds = 60;
    int members = 10;
    app.add_option("--service", service, "kelpa-server base address")->required();
    app.add_flag("--timer-only", timerOnly, "No push connection: positions arrive with the downloads alone");
    app.add_option("--seconds", seconds, "Seconds of driving measured")->check(CLI::PositiveNumber);
    app.add_option("--members", members, "Members of the group")->check(CLI::Range(2, 50));
    CLI11_PARSE(app, argc, argv);

    const auto work = std::filesystem::temp_directory_path() / fmt::format("kelpa-live-latency-{}", ::getpid());
    const auto start = std::chrono::system_clock::now();
    std::vector<std::unique_ptr<ReportLog>> logs;
    std::vector<BenchInstallation> group;
    for (int i = 0; i < members; ++i) {
        logs.push_back(std::make_unique<ReportLog>());
        group.push_back(makeInstallation(work / fmt::format("m{}", i), service, platform::HeadlessMainQueue::ClockMode::Real,
                                         start, [log = logs.back().get()](auto curl) {
                                             return std::make_shared<TimedReports>(curl, *log);
                                         }));
    }
    std::string error;
    if (!formGroup(group, start, 2, error)) {
        std::cerr << "live-latency: " << error << "\n";
        return 1;
    }
    std::vector<std::shared_ptr<PushRouter>> routers;
    if (!timerOnly) {
        for (auto& m : group) {
            auto router = std::make_shared<PushRouter>();
            routers.push_back(router);
            m.inside([&] {
                m.env->push = std::make_shared<platform::WebSocketPushService>(
                    [] { return API::serviceBaseURL(); }, [] { return Functions::getUUID(); }, m.env->preferences);
                m.env->push->registerForRemoteNotifications(router);
            });
            if (!m.waitFor(router->registered)) {
                std::cerr << "live-latency: no push token\n";
                return 1;
            }
        }
    }
    // Those who joined first learn of the later ones as the app does on a membership push.
    for (auto& m : group) {
        // A reloading load may answer twice (what is held, then what came): the flag outlives this.
        auto done = std::make_shared<bool>(false);
        m.inside([&] {
            Group::getJoinedGroup()->loadMembersWithCompletitionHandler([done](auto, Info) { *done = true; }, true);
        });
        if (!m.waitFor(*done)) {
            std::cerr << "live-latency: loading the members failed\n";
            return 1;
        }
    }
    // The cars' fixes come at a second's intervals; spread over the second, as devices that
    // started at different moments are, not all at once.
    for (int i = 0; i < members; ++i) {
        group[i].openMap(writeCarTrack(work / fmt::format("m{}.gpx", i), i, seconds + 30));
        const auto next = Steady::now() + std::chrono::milliseconds(1000 / members);
        while (Steady::now() < next)
            for (auto& m : group) m.run(1ms);
    }

    // Who each member is, to tell whose pin is whose.
    std::map<std::string, size_t> memberOf;
    for (size_t i = 0; i < group.size(); ++i)
        memberOf[group[i].inside([] { return User::getCurrentUser()->userID.value_or(""); })] = i;

    // For each observer and reporter: how many of the reporter's reports the observer's pin
    // has caught up with. A pin at a report's place catches up with it and every one before.
    std::vector<std::vector<size_t>> caughtUp(group.size(), std::vector<size_t>(group.size(), 0));
    std::vector<double> delays;
    const auto measuredFrom = Steady::now();
    const auto end = measuredFrom + std::chrono::seconds(seconds);
    while (Steady::now() < end) {
        for (size_t j = 0; j < group.size(); ++j) {
            group[j].run(1ms);
            group[j].inside([&] {
                const auto now = Steady::now();
                for (const auto& pin : group[j].map->memberAnnotations) {
                    auto member = pin->member();
                    auto who = member && member->user ? memberOf.find(member->user->userID.value_or("")) : memberOf.end();
                    if (who == memberOf.end()) continue;
                    const Place place{static_cast<float>(pin->coordinate().latitude),
                                      static_cast<float>(pin->coordinate().longitude)};
                    const auto reports = logs[who->second]->reports();
                    auto& next = caughtUp[j][who->second];
                    for (size_t k = reports.size(); k > next; --k) {
                        if (reports[k - 1].place != place) continue;
                        for (; next < k; ++next) {
                            if (reports[next].sent >= measuredFrom)
                                delays.push_back(std::chrono::duration<double, std::milli>(now - reports[next].sent).count());
                        }
                        break;
                    }
                }
            });
        }
    }
    std::cout << fmt::format("{} s, {} members, {}\n", seconds, members,
                             timerOnly ? "download timer alone" : "pushed positions and the download timer");
    std::size_t made = 0;
    for (const auto& log : logs) {
        for (const auto& report : log->reports()) made += report.sent >= measuredFrom && report.sent < end;
    }
    std::cout << fmt::format("  reports made     {:>8}\n", made);
    std::cout << fmt::format("  reports seen     {:>8}  (by the other members: {} at most)\n", delays.size(),
                             made * (group.size() - 1));
    std::cout << fmt::format("  delay p50        {:>8.0f} ms\n", percentile(delays, 0.50));
    std::cout << fmt::format("  delay p90        {:>8.0f} ms\n", percentile(delays, 0.90));
    std::cout << fmt::format("  delay p99        {:>8.0f} ms\n", percentile(delays, 0.99));
    std::cout << fmt::format("  delay max        {:>8.0f} ms\n", percentile(delays, 1.0));

    for (auto& m : group) m.close();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return 0;
}
