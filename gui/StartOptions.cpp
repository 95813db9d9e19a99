/*
 * Turns the command line and a few environment variables into StartOptions, or into a message and
 * exit code when the app should stop instead. parse binds CLI11 options to local strings, parses,
 * then applies fallbacks: a command-line value first, else the environment, with an empty string
 * treated as not given. The environment arrives as a Lookup, and processEnvironment supplies one
 * backed by getenv.
 */
#include "gui/StartOptions.h"

#include "platform/phone/PhoneNumbers.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

namespace kelpa::gui {

StartOptions::Lookup StartOptions::processEnvironment() {
    // The value is copied at lookup time. An unset variable gives nullopt; a set but empty one
    // gives "".
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

StartOutcome StartOptions::parse(const std::vector<std::string>& arguments, const Lookup& environment) {
    CLI::App app{"kelpa: see the people you travel with on a map", "kelpa"};
    StartOptions options;
    std::string service, track, addressBook, screenshotDir, script, region;
    app.add_option("--service", service, "Service base URL (also KELPA_SERVICE_URL)");
    auto* trackOption = app.add_option("--track", track, "Replay positions from a GPX or NMEA file");
    // --speed is rejected unless --track is also given, and it must be positive.
    app.add_option("--speed", options.speed, "Replay the track this many times as fast")
        ->needs(trackOption)
        ->check(CLI::PositiveNumber);
    app.add_flag("--simulated-radio", options.simulatedRadio,
                 "Bluetooth LE between the processes of this machine instead of the adapter");
    app.add_option("--address-book", addressBook, "The address book as a vCard file (also KELPA_ADDRESS_BOOK)");
    app.add_option("--region", region,
                   "Home region of phone numbers written without a country code, such as DE (also KELPA_REGION; "
                   "default: the locale's country, else DE)");
    app.add_flag("--self-test", options.selfTest, "Load every screen once and exit non-zero on any QML error or warning");
    app.add_option("--screenshot-dir", screenshotDir, "Where the self-test and the automation hook save screenshots");
    app.add_flag("--automation", options.automation, "Test hook: read commands from standard input, one a line");
    app.add_option("--script", script, "Test hook: run the commands of a file");

    // CLI11 expects the program name first, so "kelpa" is prepended. The pointers stay valid only
    // while arguments lives, which covers the parse call.
    std::vector<const char*> argv{"kelpa"};
    for (const auto& argument : arguments) argv.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        // --help yields the help text, exit code 0 and no options.
        return {std::nullopt, app.help(), 0};
    } catch (const CLI::ParseError& error) {
        // Any other parse error stops the start with exit code 2.
        return {std::nullopt, std::string(error.what()) + "\nRun with --help for more information.", 2};
    }

    // If both the option and KELPA_REGION are empty, homeRegion still gets "". A failure there
    // stops the start with exit code 2 and its error text.
    if (region.empty()) region = environment("KELPA_REGION").value_or("");
    std::string regionError;
    const auto homeRegion = platform::PhoneNumbers::homeRegion(region, regionError);
    if (!homeRegion) return {std::nullopt, regionError + "\nRun with --help for more information.", 2};
    options.phoneRegion = *homeRegion;
    if (!service.empty()) options.serviceURL = service;
    if (!track.empty()) options.track = track;
    if (!addressBook.empty()) options.addressBook = addressBook;
    else if (auto file = environment("KELPA_ADDRESS_BOOK"); file && !file->empty()) options.addressBook = *file;
    if (!screenshotDir.empty()) options.screenshotDir = screenshotDir;
    if (!script.empty()) options.script = script;
    // Unlike the URLs below, an empty KELPA_TILE_URL is kept as an engaged empty value rather than
    // treated as unset.
    options.tileURL = environment("KELPA_TILE_URL");
    if (auto url = environment("KELPA_GEOCODER_URL"); url && !url->empty()) options.geocoderURL = *url;
    if (auto url = environment("KELPA_ROUTING_URL"); url && !url->empty()) options.routingURL = *url;
    if (auto url = environment("KELPA_DIRECTIONS_URL"); url && !url->empty()) options.directionsURL = *url;
    return {options, {}, 0};
}

}  // namespace kelpa::gui
