/*
 * Implements a screen's lazy view, its appearance lifecycle, where it sits among containers, modal
 * presentation and storyboard segues. The view is built on first access. Appearance runs through a
 * four-state machine that ignores repeated calls and passes each transition on to visibleChildren.
 * Presentations form a linked stack: presented_ owns the screen above and presenting_ points back
 * to the one below. The stack is rooted at the top of the window's root screen, and window()
 * climbs parents, then presenters, to find the window. Segues look up their destination in the
 * storyboard, then either push it onto a navigation controller or present it.
 */
#include "platform/ui/ViewController.h"

#include "platform/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <fmt/format.h>

namespace kelpa::platform::ui {

ViewController::ViewController() = default;

ViewController::~ViewController() {
    // The presented screen holds only a raw pointer back to this one and may outlive it, so that
    // pointer is cleared before this controller is gone.
    if (presented_) presented_->presenting_ = nullptr;
}

const std::shared_ptr<View>& ViewController::view() {
    if (!view_) {
        loadView();
        // An override of loadView that sets no view still leaves one in place, so view() never
        // returns null, and viewDidLoad runs only after view_ exists.
        if (!view_) view_ = std::make_shared<View>("view");
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() { view_ = std::make_shared<View>("view"); }

void ViewController::setTitle(std::string title) {
    // An equal title is ignored, so observers and the window hear only of real changes.
    if (title_ == title) return;
    title_ = std::move(title);
    notifyChanged();
}

NavigationController* ViewController::navigationController() const {
    // Parents are searched from the nearest outward, so with nested navigation controllers the
    // innermost one is returned.
    for (ViewController* v = parent_; v; v = v->parent_) {
        if (auto* navigation = dynamic_cast<NavigationController*>(v)) return navigation;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* v = parent_; v; v = v->parent_) {
        if (auto* tabs = dynamic_cast<TabBarController*>(v)) return tabs;
    }
    return nullptr;
}

ViewController* ViewController::presentationRoot() {
    ViewController* v = this;
    while (v->parent_) v = v->parent_;
    return v;
}

ViewController* ViewController::topOfPresentations() {
    ViewController* v = this;
    while (v->presented_) v = v->presented_.get();
    return v;
}

void ViewController::releasePresentations() {
    std::vector<std::shared_ptr<ViewController>> chain;
    // The chain is gathered first and holds a reference to every presented screen, so none is
    // destroyed while its links are being cleared, top first.
    for (auto v = presented_; v; v = v->presented_) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->presenting_ = nullptr;
        (*it)->presented_.reset();
    }
    presented_.reset();
}

Window* ViewController::window() const {
    const ViewController* v = this;
    // Only a root screen holds window_, and a presented screen's root has none. The search then
    // continues below its presenter. For example, an alert presented by a tab: the alert has no
    // parent or window, so the search moves to the tab, climbs to the tab bar controller and
    // returns its window.
    while (v) {
        while (v->parent_) v = v->parent_;
        if (v->window_) return v->window_;
        v = v->presenting_;
    }
    return nullptr;
}

bool ViewController::isOnScreen() const {
    auto* w = window();
    return w && w->isVisible(this);
}

void ViewController::notifyChanged() {
    // Observers run from a copy, so one that adds an observer while being called does not disturb
    // the loop.
    auto observers = observers_;
    for (auto& observer : observers) observer();
    if (auto* w = window()) w->changed();
}

void ViewController::beginAppearance(bool appearing, bool animated) {
    if (appearing) {
        // Repeated calls return before touching the children, so a screen already appearing or
        // shown gets no second viewWillAppear.
        if (appearance_ == Appearance::appearing || appearance_ == Appearance::shown) return;
        loadViewIfNeeded();
        appearance_ = Appearance::appearing;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::hidden || appearance_ == Appearance::disappearing) return;
        appearance_ = Appearance::disappearing;
        viewWillDisappear(animated);
    }
    // Children get the same transition after the parent's own callback, so the parent's
    // viewWillAppear runs before any child's.
    for (auto* child : visibleChildren()) child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance(bool appearing, bool animated) {
    if (appearing) {
        // An end without a matching begin is ignored, so viewDidAppear runs only after
        // viewWillAppear.
        if (appearance_ != Appearance::appearing) return;
        appearance_ = Appearance::shown;
        viewDidAppear(animated);
    } else {
        if (appearance_ != Appearance::disappearing) return;
        appearance_ = Appearance::hidden;
        viewDidDisappear(animated);
    }
    for (auto* child : visibleChildren()) child->endAppearance(appearing, animated);
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           Completion completion) {
    // A null controller, one already presented by another screen, or this screen itself is
    // ignored, and the completion is not called.
    if (!controller || controller->presenting_ || controller.get() == this) return;
    // Holds this screen alive while appearance callbacks run, since they may drop its last outside
    // reference.
    auto keep = shared_from_this();
    // Presentations stack: the new screen goes on top of whatever the window shows. A screen
    // that has left the window (popped while a request ran, say) presents over the
    // application's window, or what it presents would never be seen.
    Window* w = window();
    std::shared_ptr<Window> applicationWindow;
    if (!w) {
        auto application = Application::sharedApplication();
        if (application && application->delegate()) applicationWindow = application->delegate()->window();
        if (applicationWindow && applicationWindow->rootViewController()) w = applicationWindow.get();
    }
    // The new screen always goes on top of the window's presentation stack, not over this screen.
    // With no window at all, it goes on top of this screen's own root stack.
    ViewController* base = w && w->rootViewController() ? w->rootViewController()->topOfPresentations()
                                                        : presentationRoot()->topOfPresentations();
    base->presented_ = controller;
    controller->presenting_ = base;
    controller->lastTransitionAnimated_ = animated;
    // Without a window the links are made, but no appearance callbacks run.
    if (w) {
        // A covering screen hides its presenter first. An alert, whose coversPresenter is false,
        // leaves the presenter shown.
        if (controller->coversPresenter()) {
            base->beginAppearance(false, animated);
            base->endAppearance(false, animated);
        }
        controller->beginAppearance(true, animated);
        controller->endAppearance(true, animated);
    }
    notifyChanged();
    if (completion) completion();
}

void ViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
    auto keep = shared_from_this();
    std::shared_ptr<ViewController> target = presented_;
    ViewController* presenter = this;
    // When this screen presents nothing, it dismisses itself through its presenter. When it
    // neither presents nor is presented, only the completion runs.
    if (!target) {
        if (!presenting_) {
            if (completion) completion();
            return;
        }
        presenter = presenting_;
        target = presenter->presented_;
    }
    Window* w = window();
    // Everything from the top down to the dismissed screen goes away.
    std::vector<std::shared_ptr<ViewController>> chain;
    for (auto v = target; v; v = v->presented_) chain.push_back(v);
    const bool covered = target->coversPresenter();
    // Screens disappear top first, down to the dismissed one, and only then are all their links
    // cut.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->lastTransitionAnimated_ = animated;
        if (w) {
            (*it)->beginAppearance(false, animated);
            (*it)->endAppearance(false, animated);
        }
    }
    for (auto& v : chain) {
        v->presenting_ = nullptr;
        v->presented_.reset();
    }
    presenter->presented_.reset();
    // The presenter reappears only if the dismissed screen had hidden it.
    if (w && covered) {
        presenter->beginAppearance(true, animated);
        presenter->endAppearance(true, animated);
    }
    if (w) w->changed();
    notifyChanged();
    if (completion) completion();
}

void ViewController::performSegueWithIdentifier(const std::string& identifier, View* sender) {
    // A missing storyboard or an unknown identifier is logged and nothing happens; prepareForSegue
    // is not called.
    if (!storyboard_) {
        log(fmt::format("{} has no storyboard for segue \"{}\"", className(), identifier));
        return;
    }
    auto destination = storyboard_->destinationOfSegue(className(), identifier);
    if (!destination) {
        log(fmt::format("{} has no segue \"{}\"", className(), identifier));
        return;
    }
    auto keep = shared_from_this();
    StoryboardSegue segue(identifier, keep, destination);
    prepareForSegue(segue, sender);
    // A show segue pushes only inside a navigation controller. Any other kind, or a show segue
    // without one, presents the destination.
    if (storyboard_->segueKind(className(), identifier) == Storyboard::SegueKind::show && navigationController()) {
        navigationController()->pushViewController(destination, true);
    } else {
        presentViewController(destination, true);
    }
}

void ViewController::triggerSegue(const std::string& identifier, View* sender) {
    if (!shouldPerformSegueWithIdentifier(identifier, sender)) return;
    performSegueWithIdentifier(identifier, sender);
}

void ViewController::connectSegue(const std::shared_ptr<Button>& button, const std::string& identifier) {
    button->setSegueIdentifier(identifier);
    // The handler holds the controller weakly, because the button sits in the controller's view
    // and a strong capture would keep both alive.
    std::weak_ptr<ViewController> weak = weak_from_this();
    button->addTarget(Control::Event::primaryAction, [weak, identifier](Control& sender) {
        if (auto self = weak.lock()) self->triggerSegue(identifier, &sender);
    });
}

}  // namespace kelpa::platform::ui
