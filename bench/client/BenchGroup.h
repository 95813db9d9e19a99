#pragma once

#include "client/location/MapViewController.h"
#include "platform/CurlHttpClient.h"
#include "platform/Environment.h"
#include "platform/HeadlessMainQueue.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelpa::bench {

// One member's installation of the app without a renderer: its own environment, main queue
// and HTTP client, and once opened the live map as the first of two tabs.
struct BenchInstallation {
    std::shared_ptr<platform::Environment> env;
    std::shared_ptr<platform::HeadlessMainQueue> loop;
    std::shared_ptr<platform::CurlHttpClient> curl;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::TabBarController> tabs;
    std::shared_ptr<MapViewController> map;

    template <class Work>
    auto inside(Work&& work) {
        platform::Environment::Scope scope(env);
        return work();
    }
    void run(std::chrono::nanoseconds span) {
        inside([&] { loop->runFor(span); });
    }
    // Runs until the flag is set; the service answers in real time, a virtual clock stays put.
    bool waitFor(const bool& flag) {
        for (int i = 0; i < 20000 && !flag; ++i) inside([&] { loop->runUntilIdle(); });
        return flag;
    }
    // The live map on screen, with the positions of this track under it.
    void openMap(const std::filesystem::path& track);
    // Takes the screens and the location source down, so nothing runs after the bench.
    void close();
};

// Wraps the installation's HTTP client (to measure or alter what goes out); none keeps it.
using HttpWrap = std::function<std::shared_ptr<platform::HttpClient>(std::shared_ptr<platform::CurlHttpClient>)>;

BenchInstallation makeInstallation(const std::filesystem::path& home, const std::string& service,
                                   platform::HeadlessMainQueue::ClockMode clock,
                                   platform::MainQueue::Clock::time_point start, const HttpWrap& wrap = {});

// A car at about 50 km/h round a circle of its own, a fix every second for `seconds`.
std::filesystem::path writeCarTrack(const std::filesystem::path& file, int member, int seconds);

// Registers a user on each installation (each with a picture of its own), makes a car group
// led by the first, open from an hour before `start` for `hours` after it, with the others
// invited, and joins everybody. The group's identifier, or none with the step that failed
// in `error`.
std::optional<std::string> formGroup(std::vector<BenchInstallation>& members, platform::MainQueue::Clock::time_point start,
                                     int hours, std::string& error);

}  // namespace kelpa::bench
