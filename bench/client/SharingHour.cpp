// One hour of a car group of ten members sharing positions, on the virtual clock, through
// the live map screen against a real kelpa-server: every member is an installation of its
// own with a MapViewController on screen and a car driving a track. Prints the requests and
// bytes on the wire and the CPU time this process (all ten clients) spent on the hour.
// With --saver every member has the battery saver on and the map put away (another tab):
// nobody watches, so the saver's rules decide which fixes go out.
//   sharing-hour --service http://127.0.0.1:PORT [--no-revalidation | --saver] [--minutes 60]
#include "BenchGroup.h"
#include "client/model/KelpaDefaults.h"
#include "platform/HttpClient.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <sys/resource.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

using namespace kelpa;
using namespace kelpa::bench;
using namespace std::chrono_literals;

namespace {

// Takes the ETag question out of every request, so each picture comes in full.
class WithoutRevalidation : public platform::HttpClient {
public:
    explicit WithoutRevalidation(std::shared_ptr<platform::HttpClient> inner) : inner_(std::move(inner)) {}
    std::optional<platform::HttpResponse> send(const platform::HttpRequest& request) override {
        auto copy = request;
        std::erase_if(copy.headers, [](const auto& header) { return header.first == "If-None-Match"; });
        return inner_->send(copy);
    }

private:
    std::shared_ptr<platform::HttpClient> inner_;
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int fail(const std::string& why) {
    std::cerr << "sharing-hour: " << why << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("One hour of a ten-member car group sharing positions through the live map");
    std::string service;
    bool noRevalidation = false;
    bool saver = false;
    int minutes = 60;
    int members = 10;
    app.add_option("--service", service, "kelpa-server base address")->required();
    auto* full = app.add_flag("--no-revalidation", noRevalidation, "Fetch every picture in full, without If-None-Match");
    app.add_flag("--saver", saver, "Battery saver on, and nobody looking at the map")->excludes(full);
    app.add_option("--minutes", minutes, "Virtual minutes to share")->check(CLI::PositiveNumber);
    app.add_option("--members", members, "Members of the group")->check(CLI::Range(2, 50));
    CLI11_PARSE(app, argc, argv);

    const auto work = std::filesystem::temp_directory_path() / fmt::format("kelpa-sharing-hour-{}", ::getpid());
    const auto start = std::chrono::system_clock::now();
    HttpWrap wrap;
    if (noRevalidation) wrap = [](auto curl) { return std::make_shared<WithoutRevalidation>(curl); };
    std::vector<BenchInstallation> group;
    for (int i = 0; i < members; ++i) {
        group.push_back(makeInstallation(work / fmt::format("m{}", i), service,
                                         platform::HeadlessMainQueue::ClockMode::Virtual, start, wrap));
    }
    std::string error;
    if (!formGroup(group, start, 2 + minutes / 60, error)) return fail(error);

    // Every member opens the live map, with a car under it; with the saver, each then goes to
    // another tab, and the map shares on without anybody looking.
    for (int i = 0; i < members; ++i) {
        group[i].inside([&] { KelpaDefaults::setBatterySaver(saver); });
        group[i].openMap(writeCarTrack(work / fmt::format("m{}.gpx", i), i, minutes * 60 + 5));
        if (saver) {
            group[i].inside([&] {
                group[i].tabs->setSelectedIndex(1);
                group[i].loop->runUntilIdle();
            });
        }
    }

    std::vector<platform::CurlHttpClient::Traffic> before;
    for (auto& m : group) before.push_back(m.curl->traffic());
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (int s = 0; s < minutes * 60; ++s) {
        for (auto& m : group) m.run(1s);
    }
    for (auto& m : group) m.inside([&] { m.loop->runUntilIdle(); });
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();

    platform::CurlHttpClient::Traffic total;
    for (size_t i = 0; i < group.size(); ++i) {
        auto after = group[i].curl->traffic();
        total.exchanges += after.exchanges - before[i].exchanges;
        total.bytesSent += after.bytesSent - before[i].bytesSent;
        total.bytesReceived += after.bytesReceived - before[i].bytesReceived;
    }
    const double n = members;
    std::cout << fmt::format("{} minutes, {} members, {}\n", minutes, members,
                             saver            ? "battery saver on, nobody looking at the map"
                             : noRevalidation ? "map open, pictures fetched in full"
                                              : "map open, pictures revalidated (If-None-Match)");
    std::cout << fmt::format("  requests        {:>10}  ({:.0f} per member)\n", total.exchanges, total.exchanges / n);
    std::cout << fmt::format("  bytes sent      {:>10}  ({:.0f} per member)\n", total.bytesSent, total.bytesSent / n);
    std::cout << fmt::format("  bytes received  {:>10}  ({:.0f} per member)\n", total.bytesReceived,
                             total.bytesReceived / n);
    std::cout << fmt::format("  client CPU      {:>10.3f} s ({:.3f} s per member)\n", cpu, cpu / n);
    std::cout << fmt::format("  wall time       {:>10.1f} s\n", wall);

    for (auto& m : group) m.close();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return 0;
}
