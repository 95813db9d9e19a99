/*
 * Sets up the app's environment, tile loading, application object and window, optional command
 * automation, then runs the Qt event loop and shuts everything down in a fixed order. The window
 * is loaded before the application launches, and automation starts only after launch. Automation
 * is ended right after the loop returns, before the block's other locals go, and the environment
 * is released last, after every screen and service inside the block.
 */
#include "gui/AppRunner.h"

#include "client/app/AppDelegate.h"
#include "gui/AppEnvironment.h"
#include "gui/Automation.h"
#include "gui/DesktopIntegration.h"
#include "gui/FrontEnd.h"
#include "gui/GracefulExit.h"
#include "gui/map/TileCache.h"
#include "gui/map/TileLoader.h"
#include "platform/Log.h"
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWindow>

#include <cstdio>

namespace kelpa::gui {

// Returns the event loop's exit code, or 1 when the window cannot be loaded, or 2 when a script
// cannot be read; in the two failure cases the loop never runs.
int AppRunner::run(const StartOptions& options) {
    auto env = AppEnvironment::install(options);
    int exitCode = 0;
    {
        // Three cases: with no tileURL a default TileSource; with tileURL set to an empty string a
        // source with an empty attribution; with any other URL that URL and the default
        // attribution.
        auto source = [&options] {
            if (!options.tileURL) return platform::TileSource();
            // No tile server, no tiles to credit.
            const bool none = options.tileURL->empty();
            return platform::TileSource(*options.tileURL, none ? "" : platform::TileSource::kDefaultAttribution);
        };
        // The tile loader is made before the front end, which is handed its address, so it
        // outlives the front end within this block.
        TileLoader tiles(source(), TileCache::defaultDirectory());
        auto delegate = std::make_shared<AppDelegate>();
        auto application = std::make_shared<platform::ui::Application>(delegate);
        // Exit handling starts watching signals before the window loads, so a signal during
        // loading is already handled.
        GracefulExit exit(AppEnvironment::mainQueue());
        exit.watchSignals();

        FrontEnd frontEnd(delegate->window(), &tiles);
        if (!frontEnd.load()) {
            std::fprintf(stderr, "kelpa: the window could not be made\n");
            return 1;
        }
        exit.watchWindow(frontEnd.window());
        DesktopIntegration::attach(frontEnd.window(), application, *env);
        // Launching after the window exists: what start-up shows is drawn as it happens.
        platform::ui::Application::launch(application);

        std::unique_ptr<Automation> automation;
        if (options.automation || options.script) {
            // Screenshots go to the process's current directory when no directory is given.
            const auto directory = options.screenshotDir.value_or(QDir::currentPath().toStdString());
            automation = std::make_unique<Automation>(delegate->window(), frontEnd.window(), &tiles, directory,
                                                      [&exit] { exit.begin(); });
            if (options.script && !automation->runScript(*options.script)) {
                std::fprintf(stderr, "kelpa: cannot read the script %s\n", options.script->c_str());
                return 2;
            }
            if (options.automation) automation->readStandardInput();
        }

        exitCode = QCoreApplication::exec();
        // The automation goes first, while the window, tile loader and exit handler it refers to
        // are still alive.
        automation.reset();
    }
    // The screens and their services end with the environment, on this thread.
    env.reset();
    // The environment reset above is released, then no environment stays installed.
    platform::Environment::install(nullptr);
    return exitCode;
}

}  // namespace kelpa::gui
