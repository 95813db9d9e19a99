/*
 * Each social-kit test starts here with a running application, an empty screen and a recording
 * browser. SetUp points the test environment at the real network, installs the recording browser
 * as the URL opener, gives the delegate's window an empty root view controller and only then
 * launches the application. Members are built in declaration order, so the delegate exists before
 * the application and the driver are built from it. settings() fills both networks' credentials
 * from the fake's constants and aims both base URLs at the fake's own url().
 */
#pragma once

#include "FakeSocialSignIn.h"
#include "platform/kits/SocialKitSettings.h"
#include "TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Driver.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelpa::platform {

// A running application with an empty screen for the kits to present over, the real network
// against the loopback fake of both networks, a recording browser and the virtual clock.
class SocialKitFixture : public ::testing::Test {
protected:
    struct Delegate : ui::ApplicationDelegate {
        std::shared_ptr<ui::Window> shown = std::make_shared<ui::Window>();
        bool didFinishLaunchingWithOptions(ui::Application&, const ui::LaunchOptions&) override { return true; }
        std::shared_ptr<ui::Window> window() override { return shown; }
    };

    void SetUp() override {
        environment.useRealNetwork();
        environment.env().urlOpener = browser;
        delegate->shown->setRootViewController(std::make_shared<ui::ViewController>());
        ui::Application::launch(application);
    }

    SocialKitSettings settings() const {
        SocialKitSettings chosen;
        chosen.facebook = {testing::FakeSocialSignIn::kAppID, testing::FakeSocialSignIn::kClientToken, fake.url()};
        chosen.twitter = {testing::FakeSocialSignIn::kConsumerKey, testing::FakeSocialSignIn::kConsumerSecret, fake.url()};
        return chosen;
    }

    testing::FakeSocialSignIn fake;
    testing::TestEnvironment environment;
    std::shared_ptr<ui::RecordingUrlOpener> browser = std::make_shared<ui::RecordingUrlOpener>();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<ui::Application> application = std::make_shared<ui::Application>(delegate);
    ui::Driver driver{delegate->shown};
};

}  // namespace kelpa::platform
