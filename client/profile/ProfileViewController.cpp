/*
 * Builds and runs the signed-in user's profile screen. loadView creates the picture, buttons,
 * read-only identifier and sign-in fields, the display-name field and the battery-saver switch,
 * and viewDidLoad fills them from the current User and asks the service for its picture. Each
 * action reads User::getCurrentUser() when it runs and shows the status spinner while a request is
 * out. Reply handlers capture a shared pointer to the screen, so the screen stays alive until they
 * run. A picked picture arrives through the image picker delegate methods and is uploaded with
 * setProfileImage; signing out clears the stored identifier, the joined group, the current user
 * and advertising, then swaps in the sign-in screens.
 */
#include "client/profile/ProfileViewController.h"

#include "client/app/MainStoryboard.h"
#include "client/app/ScreenSupport.h"
#include "client/bluetooth/GroupAdvertiser.h"
#include "client/model/Group.h"
#include "client/model/KelpaDefaults.h"
#include "client/model/User.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/kits/FacebookKit.h"
#include "platform/kits/TwitterKit.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"

namespace kelpa {

namespace ui = platform::ui;

// Casts the shared pointer from the enable_shared_from_this base to this type, so reply handlers
// can keep the screen alive and reach its fields; it works only once the screen is already owned
// by a shared_ptr.
std::shared_ptr<ProfileViewController> ProfileViewController::self() {
    return std::static_pointer_cast<ProfileViewController>(shared_from_this());
}

// Makes a named button whose primary action calls the given member function on this screen, and
// adds it to the root view; the handler holds a raw this, relying on the button living inside this
// screen's view.
std::shared_ptr<ui::Button> ProfileViewController::addButton(const char* name, const char* title,
                                                           void (ProfileViewController::*action)()) {
    auto button = std::make_shared<ui::Button>(name);
    button->setTitle(title);
    button->addTarget(ui::Control::Event::primaryAction, [this, action](ui::Control&) { (this->*action)(); });
    view()->addSubview(button);
    return button;
}

void ProfileViewController::loadView() {
    MasterViewController::loadView();
    setTitle("Profile");
    auto& root = *view();
    // The picture view starts hidden and is shown only when viewDidLoad's fetch answers, so no
    // empty frame shows before then.
    profileImage = std::make_shared<ui::ImageView>("profileImage");
    profileImage->setHidden(true);
    profileImage->setAccessibilityLabel("Profile picture");
    root.addSubview(profileImage);
    addButton("selectPicture", "Choose a picture", &ProfileViewController::selectPicture);
    addButton("takePicture", "Take a picture", &ProfileViewController::takePicture);
    // Only the delete button is kept in a field; the other buttons are reached only through their
    // actions.
    deleteProfileImage = addButton("deleteProfileImage", "Delete picture", &ProfileViewController::deleteProfileImageTapped);
    // The identifier and the sign-in kind are shown but disabled, since this screen has no action
    // that saves them.
    userID = ScreenSupport::addField(root, "userID", "User ID");
    userID->setEnabled(false);
    socialType = ScreenSupport::addField(root, "socialType", "Signed in with");
    socialType->setEnabled(false);
    displayName = ScreenSupport::addField(root, "displayName", "Display name");
    addButton("updateDisplayName", "Save name", &ProfileViewController::updateDisplayName);
    batterySaver = std::make_shared<ui::Switch>("batterySaver", "Battery saver");
    batterySaver->addTarget(ui::Control::Event::valueChanged, [this](ui::Control&) { batterySaverToggled(); });
    root.addSubview(batterySaver);
    batterySaverNote = std::make_shared<ui::Label>("batterySaverNote");
    batterySaverNote->setText(
        "Reports your position less often (after 50 m, a turn or 2 minutes) while nobody else in "
        "the group has the map open");
    root.addSubview(batterySaverNote);
    addButton("logout", "Sign out", &ProfileViewController::logout);
    // The spinner starts hidden; each request below shows it and its reply handler hides it again.
    status = std::make_shared<ui::ActivityIndicatorView>("status");
    status->setHidden(true);
    root.addSubview(status);
}

void ProfileViewController::viewDidLoad() {
    MasterViewController::viewDidLoad();
    // The switch is set from the stored preference before the early return, so it reflects it even
    // when nobody is signed in.
    batterySaver->setOn(KelpaDefaults::batterySaver());
    auto me = User::getCurrentUser();
    if (!me) return;
    userID->setText(me->userID.value_or(""));
    displayName->setText(me->displayName.value_or(""));
    socialType->setText(me->getSocialTypeAsString());
    // The handler gets the service's picture or, failing that, the default avatar, so the view is
    // unhidden whenever the fetch answers.
    me->getProfileImageFromAPIWithCompletitionHandler([screen = self()](ImagePtr image) {
        screen->profileImage->setHidden(false);
        screen->profileImage->setImage(image);
    });
}

// Saved on every change of the switch; nothing is sent to the service here.
void ProfileViewController::batterySaverToggled() { KelpaDefaults::setBatterySaver(batterySaver->isOn()); }

void ProfileViewController::touchesBegan() { view()->endEditing(true); }

void ProfileViewController::updateDisplayName() {
    view()->endEditing(true);
    auto me = User::getCurrentUser();
    const std::string name = displayName->text();
    // No request for no user, an empty name, or the name already held: typing "Ann" when
    // displayName is already "Ann" returns here and the spinner never shows.
    if (!me || name.empty() || name == me->displayName.value_or("")) return;
    status->setHidden(false);
    me->updateDisplayName(name, [screen = self()](std::int32_t code, Info) {
        // Only codes 0 (success, ":D") and 1 (failure, ":(") get a dialog, and the spinner is
        // hidden when its OK is pressed.
        if (code != 0 && code != 1) return;
        ScreenSupport::presentOK(*screen, "Update", code == 0 ? ":D" : ":(", [screen] { screen->status->setHidden(true); });
    });
}

void ProfileViewController::takePicture() {
    auto picker = std::make_shared<ui::ImagePickerController>();
    // Without a camera the picker keeps its default source, so the button still lets the user
    // choose a picture.
    if (ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::camera)) {
        picker->setSourceType(ui::ImagePickerSourceType::camera);
    }
    // The picker holds this screen only weakly as its delegate.
    picker->setDelegate(weakAs<ui::ImagePickerControllerDelegate>());
    presentViewController(picker, true);
}

void ProfileViewController::selectPicture() {
    auto picker = std::make_shared<ui::ImagePickerController>();
    picker->setDelegate(weakAs<ui::ImagePickerControllerDelegate>());
    picker->setModalPresentationStyle(ui::ModalPresentationStyle::currentContext);
    presentViewController(picker, true);
}

void ProfileViewController::didFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                          const ui::ImagePickerInfo& info) {
    // The picker is dismissed before anything else, including when there is nothing to upload.
    picker.dismissViewControllerAnimated(true);
    status->setHidden(false);
    auto me = User::getCurrentUser();
    const auto found = info.find(ui::UIImagePickerControllerOriginalImage);
    // Bails out when nobody is signed in or the info holds no original image.
    if (!me || found == info.end() || !found->second) {
        // Nothing to upload: nothing runs, so nothing stays shown as running.
        status->setHidden(true);
        return;
    }
    ImagePtr image = found->second;
    // The view shows the new picture only on success (code 0); code 1 shows the service's reason
    // in a dialog instead.
    me->setProfileImage(image, [screen = self(), image](std::int32_t code, Info info) {
        if (code == 0) {
            screen->status->setHidden(true);
            screen->profileImage->setImage(image);
        } else if (code == 1) {
            screen->status->setHidden(true);
            ScreenSupport::presentOK(*screen, "Upload failed", info.value_or(""),
                                     [screen] { screen->status->setHidden(true); });
        }
    });
}

void ProfileViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker) {
    // Cancelling only dismisses the picker; the spinner was never shown.
    picker.dismissViewControllerAnimated(true);
}

void ProfileViewController::deleteProfileImageTapped() {
    auto me = User::getCurrentUser();
    if (!me) return;
    status->setHidden(false);
    // On success the view falls back to the default avatar; the User side also removes its local
    // copy.
    me->deleteProfileImageWithCompletitionHandler([screen = self()](std::int32_t code, Info info) {
        screen->status->setHidden(true);
        if (code == 0) {
            screen->profileImage->setImage(User::getDefaultProfileImage());
        } else if (code == 1) {
            ScreenSupport::presentOK(*screen, "Failed", info.value_or(""), [screen] { screen->status->setHidden(true); });
        }
    });
}

void ProfileViewController::logout() {
    // Replacing the window's screens lets go of this one: it lives until the sign-out is done.
    auto keep = shared_from_this();
    // Read before setCurrentUser clears it, to know whether the social kits need signing out.
    auto me = User::getCurrentUser();
    if (me && me->registrationFromSocial) {
        auto& env = *platform::Environment::current();
        // A social sign-in is logged out of both networks, whichever one was used.
        env.facebook->logOut();
        env.twitter->logOut();
    }
    KelpaDefaults::removeUserID();
    // The unjoin goes out while the user is still current, so it carries the user's identifier:
    // sent without it, the service refuses it and the member would stay joined after signing out.
    if (auto joined = Group::getJoinedGroup()) {
        // A failed unjoin is only logged; sign-out carries on regardless.
        joined->unjoinWithCompletitionHandler([](std::int32_t code, Info) {
            if (code != 0) platform::log("failed to unjoin");
        });
    }
    // Nothing is shared for the user who left, whatever the service answers.
    Group::replaceJoinedGroup(nullptr);
    User::setCurrentUser(nullptr);
    // Nobody is signed in to be found nearby any more.
    MasterViewController::setGroupToAdvertise(nullptr);
    // Stops any advertising still running after the group to advertise was cleared.
    GroupAdvertiser::shared().stopAdvertising();
    // The sign-in screens replace everything: the screens of the user who left go with their
    // location source and timers, so the next sign-in starts afresh.
    auto signIn = ui::Storyboard::storyboardWithName(MainStoryboard::kName)
                      ->instantiateViewControllerWithIdentifier("AuthViewControllerNav");
    // If the storyboard has no such screen, the sign-out still stands and this screen stays up.
    if (!signIn) return;
    // With a window the sign-in screens become its root; otherwise they are presented over this
    // screen.
    if (auto* window = this->window()) {
        window->setRootViewController(signIn);
    } else {
        presentViewController(signIn, true);
    }
}

}  // namespace kelpa
