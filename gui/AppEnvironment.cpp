/*
 * Builds and installs the desktop application's environment. A default environment gets a Qt main
 * queue and is installed as current before the device services are made, so they capture that
 * queue. addDeviceServices then adds crash reporting, geocoding, routing, push, the address book
 * and location. With the GUI backends it also adds the URL opener, clipboard, image source,
 * positioning and Bluetooth, each following the start options.
 */
#include "gui/AppEnvironment.h"

#include "client/model/Functions.h"
#include "client/service/API.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/bluetooth/SimulatedRadio.h"
#include "platform/contacts/VCardAddressBook.h"
#include "platform/kits/CrashKit.h"
#include "platform/location/FixStore.h"
#include "platform/location/NominatimGeocoder.h"
#include "platform/location/TrackLocationProvider.h"
#include "platform/maps/OsrmRouting.h"
#include "platform/push/WebSocketPushService.h"
#include "platform/ui/LoggingUrlOpener.h"

#ifdef KELPA_HAVE_GUI_BACKENDS
#include "gui/backends/BlueZRadio.h"
#include "gui/backends/DesktopUrlOpener.h"
#include "gui/backends/QtClipboard.h"
#include "gui/backends/QtImageSource.h"
#include "gui/backends/QtPositioningProvider.h"
#endif

namespace kelpa::gui {

using namespace platform;

std::shared_ptr<Environment> AppEnvironment::install(const StartOptions& options) {
    auto env = Environment::makeDefault();
    env->mainQueue = std::make_shared<QtMainQueue>();
    // Device services capture the main queue of the current environment as they are made.
    Environment::install(env);
    // The push service reads the base URL through a lambda on each use, so this override reaches
    // it too.
    if (options.serviceURL) API::setServiceBaseURL(*options.serviceURL);
    addDeviceServices(*env, options);
    return env;
}

std::shared_ptr<QtMainQueue> AppEnvironment::mainQueue() {
    // Gives null when the installed main queue is not a QtMainQueue.
    return std::dynamic_pointer_cast<QtMainQueue>(Environment::current()->mainQueue);
}

void AppEnvironment::addDeviceServices(Environment& env, const StartOptions& options) {
    env.crashKit = std::make_shared<CrashKit>(Paths::configDirectory() / "crash");
    // A missing fix store is only logged, and startup goes on.
    if (!env.fixStore)
        log("fixes are not kept on this device: " + (Paths::configDirectory() / "fixes.sqlite").string() +
            " cannot be opened");
    // The options may override the default geocoder and routing base URLs.
    env.geocoding = std::make_shared<NominatimGeocoder>(options.geocoderURL.value_or(NominatimGeocoder::kDefaultBaseURL));
    env.routing = std::make_shared<OsrmRouting>(options.routingURL.value_or(OsrmRouting::kDefaultBaseURL));
    if (options.directionsURL) env.mapsDirectionsURL = *options.directionsURL;
    env.phoneRegion = options.phoneRegion;
    env.push = std::make_shared<WebSocketPushService>([] { return API::serviceBaseURL(); },
                                                      [] { return Functions::getUUID(); }, env.preferences);
    if (options.addressBook) env.addressBook = std::make_shared<VCardAddressBook>(*options.addressBook);

    if (options.track) {
        // A track from the options becomes the location source, so the positioning check below is
        // skipped.
        env.location = TrackLocationProvider::create(*options.track, options.speed);
    }
#ifdef KELPA_HAVE_GUI_BACKENDS
    env.urlOpener = std::make_shared<ui::DesktopUrlOpener>();
    // A driven app logs the addresses it would open instead of starting a browser.
    if (options.automation || options.script) env.urlOpener = std::make_shared<ui::LoggingUrlOpener>();
    env.clipboard = std::make_shared<ui::QtClipboard>();
    env.imageSource = std::make_shared<ui::QtImageSource>();
    if (!env.location) {
        auto positioning = QtPositioningProvider::create();
        // Without a positioning source, location stays empty.
        if (positioning->hasSource()) env.location = positioning;
        else log("no positioning source on this machine: no position is shared (a track can stand in: --track FILE)");
    }
    if (!options.simulatedRadio && BlueZRadio::adapterPresent()) {
        env.bluetooth = std::make_shared<BlueZRadio>();
        // The early return keeps the real adapter; every other path ends with the simulated radio.
        return;
    }
    // Choosing the simulated radio on purpose logs nothing.
    if (!options.simulatedRadio) log("no Bluetooth adapter: using the simulated radio");
#endif
    env.bluetooth = std::make_shared<SimulatedRadio>(SimulatedRadio::defaultDirectory());
}

}  // namespace kelpa::gui
