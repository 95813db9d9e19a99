/*
 * Exercises the UI toolkit through Screen and the Driver. Screen is a ViewController that writes
 * each lifecycle and segue call into a shared journal. The Driver acts on a Window the way a
 * person would: it taps, types, goes back, picks tabs and chooses alert actions. A storyboard
 * registered in the fixture builds screens A and B and a navigation stack rooted at A, and it
 * connects every Screen's next button to B. Tests compare the journal with exact call orders for
 * lazy view loading, segue preparation, navigation, tabs, modal presentation and alerts.
 */
#include "TestEnvironment.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelpa::platform::ui {
namespace {

// Every lifecycle call lands in one shared journal, as "<screen> <call>".
using Journal = std::vector<std::string>;

class Screen : public ViewController {
public:
    // The journal is held by reference and must outlive the screen, which the fixture's journal
    // does.
    Screen(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
    // This class name is the key segues are registered under, the name the driver lists in
    // navigation stacks and the name error logs use.
    const char* className() const override { return "Screen"; }

    // Runs when the view is first needed and records handed at that moment. It then adds a Next
    // button wired to the toNext segue and a text field, which the driver finds by name.
    void loadView() override {
        // The base creates the view that the controls are then added to.
        ViewController::loadView();
        journal_.push_back(name_ + " loadView handed=" + handed);
        auto next = std::make_shared<Button>("next");
        next->setTitle("Next");
        connectSegue(next, "toNext");
        view()->addSubview(next);
        auto field = std::make_shared<TextField>("field");
        view()->addSubview(field);
    }
    void viewDidLoad() override { journal_.push_back(name_ + " viewDidLoad handed=" + handed); }
    void viewWillAppear(bool) override { journal_.push_back(name_ + " willAppear"); }
    void viewDidAppear(bool) override { journal_.push_back(name_ + " didAppear"); }
    void viewWillDisappear(bool) override { journal_.push_back(name_ + " willDisappear"); }
    void viewDidDisappear(bool) override { journal_.push_back(name_ + " didDisappear"); }
    // The driver's tap outside arrives here, which stops any editing in the text field.
    void touchesBegan() override { view()->endEditing(true); }

    // Journalled before the answer, so a vetoed segue still leaves a trace.
    bool shouldPerformSegueWithIdentifier(const std::string& identifier, View*) override {
        journal_.push_back(name_ + " should " + identifier);
        return allowSegue;
    }
    void prepareForSegue(StoryboardSegue& segue, View* sender) override {
        // The destination is a Screen here, since the only registered segue leads to B.
        auto destination = std::dynamic_pointer_cast<Screen>(segue.destinationViewController());
        // loaded shows whether the destination's view exists yet; sender is - when the segue was
        // started from code.
        journal_.push_back(name_ + " prepare " + segue.identifier() + " loaded=" +
                           (destination->isViewLoaded() ? "yes" : "no") + " sender=" + (sender ? sender->name() : "-"));
        // Set before the destination loads, so the destination's loadView and viewDidLoad record
        // this value.
        destination->handed = "from " + name_;
    }

    // The default shows that nothing was handed over before loading.
    std::string handed = "nothing";
    // The answer to shouldPerformSegueWithIdentifier; tests set it to false to veto.
    bool allowSegue = true;

private:
    std::string name_;
    Journal& journal_;
};

class ToolkitTest : public ::testing::Test {
protected:
    ToolkitTest() {
        // The factories capture this, so screens built from the storyboard write into this test's
        // journal.
        Storyboard::registerStoryboard("Test", [this](Storyboard& board) {
            board.registerScreen("A", [this] { return std::make_shared<Screen>("A", journal); });
            board.registerScreen("B", [this] { return std::make_shared<Screen>("B", journal); });
            board.registerScreen("Nav", [this] {
                return NavigationController::initWithRootViewController(std::make_shared<Screen>("A", journal));
            });
            // Any controller whose class name is Screen leads to B through toNext.
            board.registerSegue("Screen", "toNext", "B");
        });
        storyboard = Storyboard::storyboardWithName("Test");
    }

    kelpa::testing::TestEnvironment t;
    Journal journal;
    std::shared_ptr<Storyboard> storyboard;
    std::shared_ptr<Window> window = std::make_shared<Window>();
    // Declared after window, so the driver is given an already constructed window.
    Driver driver{window};
};

TEST_F(ToolkitTest, TheViewLoadsOnFirstUseSoHandedOverFieldsAreThereAtLoad) {
    auto a = std::dynamic_pointer_cast<Screen>(storyboard->instantiateViewControllerWithIdentifier("A"));
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->isViewLoaded());
    EXPECT_TRUE(journal.empty());
    a->handed = "early";
    // Neither the second call nor view() loads again, so the journal holds a single pair of
    // entries.
    a->loadViewIfNeeded();
    a->view();
    EXPECT_EQ(journal, (Journal{"A loadView handed=early", "A viewDidLoad handed=early"}));
    // The controller keeps the storyboard it was built from.
    EXPECT_EQ(a->storyboard(), storyboard);
    // An unknown identifier gives a null controller and a log line.
    EXPECT_FALSE(storyboard->instantiateViewControllerWithIdentifier("missing"));
    EXPECT_TRUE(t.logged("storyboard \"Test\" has no screen \"missing\""));
}

TEST_F(ToolkitTest, ASegueIsPreparedBeforeTheDestinationLoadsAndCanBeVetoed) {
    window->setRootViewController(storyboard->instantiateViewControllerWithIdentifier("Nav"));
    // The navigation controller's root screen is frontmost.
    auto* a = dynamic_cast<Screen*>(driver.frontmost());
    ASSERT_TRUE(a);
    a->allowSegue = false;
    journal.clear();
    // The tap succeeds even when the segue is vetoed: only the question is journalled and the
    // stack stays at one screen.
    EXPECT_TRUE(driver.tap("next"));
    EXPECT_EQ(journal, (Journal{"A should toNext"}));
    EXPECT_EQ(driver.navigationStack(), (std::vector<std::string>{"Screen"}));

    a->allowSegue = true;
    journal.clear();
    driver.tap("next");
    // The expected order is the question, then prepare with B unloaded, then A's will-disappear. B
    // then loads with the value prepare handed it and gets its will-appear, and the two did-calls
    // come last.
    EXPECT_EQ(journal, (Journal{"A should toNext", "A prepare toNext loaded=no sender=next", "A willDisappear",
                                "B loadView handed=from A", "B viewDidLoad handed=from A", "B willAppear",
                                "A didDisappear", "B didAppear"}));
    EXPECT_EQ(driver.navigationStack(), (std::vector<std::string>{"Screen", "Screen"}));

    // Code that performs a segue is not asked whether it may.
    journal.clear();
    // Performed from code on B, so the next B is prepared without a question and without a sender.
    driver.frontmost()->performSegueWithIdentifier("toNext", nullptr);
    EXPECT_EQ(journal.front(), "B prepare toNext loaded=no sender=-");
    EXPECT_EQ(driver.navigationStack().size(), 3u);

    // An unknown identifier is logged with the controller's class name.
    driver.frontmost()->performSegueWithIdentifier("unknown", nullptr);
    EXPECT_TRUE(t.logged("Screen has no segue \"unknown\""));
}

TEST_F(ToolkitTest, NavigationPushesPopsAndPopsToRootWithAppearanceCalls) {
    auto root = std::make_shared<Screen>("A", journal);
    auto navigation = NavigationController::initWithRootViewController(root);
    window->setRootViewController(navigation);
    // Making the stack the window's root loads its root screen and shows it.
    EXPECT_EQ(journal, (Journal{"A loadView handed=nothing", "A viewDidLoad handed=nothing", "A willAppear", "A didAppear"}));
    EXPECT_TRUE(root->isOnScreen());

    auto b = std::make_shared<Screen>("B", journal);
    auto c = std::make_shared<Screen>("C", journal);
    navigation->pushViewController(b, true);
    // The last push is the unanimated one, and that is what the stack reports.
    navigation->pushViewController(c, false);
    EXPECT_FALSE(navigation->lastTransitionOfStackAnimated());
    EXPECT_EQ(b->navigationController(), navigation.get());
    EXPECT_FALSE(root->isOnScreen());
    EXPECT_TRUE(c->isOnScreen());

    journal.clear();
    // Going back pops C. C's disappear calls bracket B's appear calls, and C loses its parent.
    EXPECT_TRUE(driver.goBack());
    EXPECT_EQ(journal, (Journal{"C willDisappear", "B willAppear", "C didDisappear", "B didAppear"}));
    EXPECT_EQ(c->parentViewController(), nullptr);

    // C goes back on top of A and B.
    navigation->pushViewController(c, true);
    journal.clear();
    navigation->popToRootViewControllerAnimated(true);
    // Only the top screen and the root get calls; B, in between, is removed without any.
    EXPECT_EQ(journal, (Journal{"C willDisappear", "A willAppear", "C didDisappear", "A didAppear"}));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(driver.goBack());  // nothing below the root

    // The bar is hidden without animation, and the controller reports that.
    navigation->setNavigationBarHidden(true, false);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    EXPECT_FALSE(navigation->lastBarChangeAnimated());
}

TEST_F(ToolkitTest, TabsShowOneScreenAtATime) {
    auto tabs = std::make_shared<TabBarController>();
    auto a = std::make_shared<Screen>("A", journal);
    auto b = std::make_shared<Screen>("B", journal);
    // The second tab wraps B in a navigation stack, and only the first tab is shown at first.
    tabs->setViewControllers({a, NavigationController::initWithRootViewController(b)});
    window->setRootViewController(tabs);
    EXPECT_TRUE(a->isAppeared());
    EXPECT_FALSE(b->isViewLoaded());  // a tab loads when first shown
    journal.clear();
    EXPECT_TRUE(driver.pickTab(1));
    // Switching loads B on its first show, between A's will-disappear and B's will-appear.
    EXPECT_EQ(journal, (Journal{"A willDisappear", "B loadView handed=nothing", "B viewDidLoad handed=nothing",
                                "B willAppear", "A didDisappear", "B didAppear"}));
    // B reaches the tab bar controller through its navigation stack.
    EXPECT_EQ(b->tabBarController(), tabs.get());
    // Index 2 is past the two tabs.
    EXPECT_FALSE(driver.pickTab(2));
}

TEST_F(ToolkitTest, ModalScreensStackAndAlertsLandOverTheFrontmostScreen) {
    auto tabs = std::make_shared<TabBarController>();
    auto a = std::make_shared<Screen>("A", journal);
    auto b = std::make_shared<Screen>("B", journal);
    tabs->setViewControllers({a, b});
    window->setRootViewController(tabs);
    // B is loaded but not shown, so it can present from the background.
    b->loadViewIfNeeded();  // loaded but in the background

    auto modal = std::make_shared<Screen>("M", journal);
    // The modal covers A, so A is off screen and the modal is frontmost.
    a->presentViewController(modal, false);
    EXPECT_EQ(driver.frontmost(), modal.get());
    EXPECT_FALSE(modal->lastTransitionAnimated());
    EXPECT_FALSE(a->isOnScreen());

    // A screen in the background presents: the alert comes up over what the person looks at.
    journal.clear();
    auto alert = AlertController::alertControllerWithTitle("join request", "Bob wants to join Tour",
                                                           AlertController::Style::alert);
    std::vector<std::string> chosen;
    alert->addAction(AlertAction::actionWithTitle("Cancel", AlertAction::Style::cancel,
                                                  [&](AlertAction& action) { chosen.push_back(action.title()); }));
    alert->addAction(AlertAction::actionWithTitle("accept", AlertAction::Style::defaultStyle,
                                                  [&](AlertAction& action) { chosen.push_back(action.title()); }));
    b->presentViewController(alert, true);
    // The alert is presented by b but ends up over the frontmost screen, the modal.
    EXPECT_EQ(alert->presentingViewController(), modal.get());
    EXPECT_TRUE(journal.empty()) << "an alert leaves the screen below it on screen";
    EXPECT_TRUE(modal->isOnScreen());
    EXPECT_EQ(driver.alertTitle(), "join request");
    EXPECT_EQ(driver.alertMessage(), "Bob wants to join Tour");
    EXPECT_EQ(driver.alertActions(), (std::vector<std::string>{"Cancel", "accept"}));
    // An unknown title chooses nothing and leaves the alert up.
    EXPECT_FALSE(driver.chooseAlertAction("missing"));
    // Choosing runs only that action's handler and dismisses the alert, and the modal stays
    // frontmost.
    EXPECT_TRUE(driver.chooseAlertAction("accept"));
    EXPECT_EQ(chosen, (std::vector<std::string>{"accept"}));
    EXPECT_FALSE(driver.alert());
    EXPECT_EQ(driver.frontmost(), modal.get());

    journal.clear();
    modal->dismissViewControllerAnimated(true);
    // Dismissing finishes the modal's disappear calls before A's appear calls, whereas a
    // navigation pop interleaves them.
    EXPECT_EQ(journal, (Journal{"M willDisappear", "M didDisappear", "A willAppear", "A didAppear"}));
    EXPECT_EQ(driver.frontmost(), a.get());
}

TEST_F(ToolkitTest, ReplacingTheRootTakesDownEveryPresentedScreen) {
    auto a = std::make_shared<Screen>("A", journal);
    window->setRootViewController(a);
    auto m = std::make_shared<Screen>("M", journal);
    a->presentViewController(m, false);
    journal.clear();
    // A is already covered by M and gets no calls. Only M is taken down before B loads and
    // appears.
    window->setRootViewController(std::make_shared<Screen>("B", journal));
    EXPECT_EQ(journal, (Journal{"M willDisappear", "M didDisappear", "B loadView handed=nothing",
                                "B viewDidLoad handed=nothing", "B willAppear", "B didAppear"}));
    // The old root is detached from the window.
    EXPECT_EQ(a->window(), nullptr);
    EXPECT_EQ(driver.frontmostClass(), "Screen");
}

TEST_F(ToolkitTest, TheDriverTypesTapsAndEndsEditingLikeAPerson) {
    window->setRootViewController(std::make_shared<Screen>("A", journal));
    // Typing into the field starts editing and sets its text.
    EXPECT_TRUE(driver.type("field", "hello"));
    auto field = driver.find<TextField>("field");
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(driver.text("field"), "hello");
    // Reaches Screen::touchesBegan, which ends editing.
    driver.tapOutside();
    EXPECT_FALSE(field->isEditing());
    field->setEnabled(false);
    // A disabled field cannot be typed into.
    EXPECT_FALSE(driver.type("field", "x"));
    EXPECT_FALSE(driver.tap("missing"));
    // The button's name comes from its title.
    EXPECT_EQ(driver.find<Button>("next")->accessibleName(), "Next");
}

TEST(AccessibleNames, AControlIsNamedByItsLabelOrTitleAndALabelByWhatItSays) {
    auto button = std::make_shared<Button>("next");
    button->setTitle("Next");
    EXPECT_EQ(button->accessibleName(), "Next");
    // An accessibility label takes precedence over the title.
    button->setAccessibilityLabel("Go on");
    EXPECT_EQ(button->accessibleName(), "Go on");
    auto password = std::make_shared<TextField>("password");
    password->setPlaceholder("Password");
    password->setSecureTextEntry(true);
    // The secure field is named by its placeholder.
    EXPECT_EQ(password->accessibleName(), "Password");
    auto value = std::make_shared<Label>("groupType");
    // While the label has no text its accessibility label names it, and once it has text, the text
    // is used instead.
    value->setAccessibilityLabel("Travel mode");
    EXPECT_EQ(value->accessibleName(), "Travel mode");  // says nothing yet
    value->setText("Bike");
    EXPECT_EQ(value->accessibleName(), "Bike");
}

}  // namespace
}  // namespace kelpa::platform::ui
