/*
 * Reads and works the screens of one window on behalf of a caller acting as a person. Widget
 * lookups start at the front-most view controller; when that is an alert over another screen, they
 * go down to the presenting screen's last visible child. Reads return empty values when nothing is
 * found. Each act fetches its widget by type and name, checks it with `usable`, then calls the
 * widget's own person-like method. Alerts, tab bars and image pickers are reached from the
 * window's top presented controller instead.
 */
#include "platform/ui/Driver.h"

#include "platform/ui/Button.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace kelpa::platform::ui {

namespace {
// A widget can be used when it exists, neither it nor any superview is hidden, and, if it is a
// `Control`, it is enabled. A visible label passes; a button inside a hidden container fails.
bool usable(const std::shared_ptr<View>& view) {
    if (!view) return false;
    for (View* v = view.get(); v; v = v->superview()) {
        if (v->isHidden()) return false;
    }
    auto* control = dynamic_cast<Control*>(view.get());
    return !control || control->isEnabled();
}
}  // namespace

Driver::Driver(std::shared_ptr<Window> window) : window_(std::move(window)) {}

std::shared_ptr<ViewController> Driver::rootViewController() const { return window_->rootViewController(); }

ViewController* Driver::frontmost() const { return window_->frontmostViewController(); }

std::string Driver::frontmostClass() const {
    auto* v = frontmost();
    return v ? v->className() : "";
}

NavigationController* Driver::navigationController() const {
    // Below an alert, the screen it stands over.
    ViewController* v = frontmost();
    // An alert with a presenter gives way to that screen. The loop then follows the last visible
    // child down until it reaches a leaf.
    if (dynamic_cast<AlertController*>(v) && v->presentingViewController()) {
        v = v->presentingViewController();
        while (!v->visibleChildren().empty()) v = v->visibleChildren().back();
    }
    if (!v) return nullptr;
    // A navigation controller found at the front counts as itself; any other screen gives the one
    // that contains it.
    if (auto* navigation = dynamic_cast<NavigationController*>(v)) return navigation;
    return v->navigationController();
}

std::vector<std::string> Driver::navigationStack() const {
    std::vector<std::string> names;
    if (auto* navigation = navigationController()) {
        for (const auto& controller : navigation->viewControllers()) names.emplace_back(controller->className());
    }
    return names;
}

// Only an alert that is the top presented controller counts; an alert with something presented
// over it is not found.
AlertController* Driver::alert() const { return dynamic_cast<AlertController*>(window_->topPresentedViewController()); }

std::optional<std::string> Driver::alertTitle() const {
    if (auto* a = alert()) return a->title();
    return std::nullopt;
}

std::optional<std::string> Driver::alertMessage() const {
    if (auto* a = alert()) return a->message();
    return std::nullopt;
}

std::vector<std::string> Driver::alertActions() const {
    std::vector<std::string> titles;
    if (auto* a = alert()) {
        for (const auto& action : a->actions()) titles.push_back(action->title());
    }
    return titles;
}

std::shared_ptr<View> Driver::widget(const std::string& name) const {
    ViewController* v = frontmost();
    // Alerts stand over a screen whose widgets are still there to read.
    if (dynamic_cast<AlertController*>(v) && v->presentingViewController()) {
        v = v->presentingViewController();
        while (!v->visibleChildren().empty()) v = v->visibleChildren().back();
    }
    if (!v) return nullptr;
    return v->view()->viewNamed(name);
}

std::string Driver::text(const std::string& name) const {
    auto view = widget(name);
    // The checks run label, field, button in that order; any other widget gives an empty string,
    // just as a missing one does.
    if (auto* label = dynamic_cast<Label*>(view.get())) return label->text();
    if (auto* field = dynamic_cast<TextField*>(view.get())) return field->text();
    if (auto* button = dynamic_cast<Button*>(view.get())) return button->titleForState();
    return {};
}

// Checks only hiddenness up the superview chain; unlike `usable`, a disabled control still counts
// as visible.
bool Driver::isVisible(const std::string& name) const {
    auto view = widget(name);
    if (!view) return false;
    for (View* v = view.get(); v; v = v->superview()) {
        if (v->isHidden()) return false;
    }
    return true;
}

bool Driver::isEnabled(const std::string& name) const {
    // A widget that is not a `Control` reports false.
    auto* control = dynamic_cast<Control*>(widget(name).get());
    return control && control->isEnabled();
}

std::vector<std::string> Driver::rows(const std::string& table) const {
    std::vector<std::string> texts;
    auto tableView = find<TableView>(table);
    if (!tableView) return texts;
    // Only rows currently visible are listed. A cell titled "Milk" with detail "2" and a checkmark
    // reads "Milk | 2 ✓"; an empty detail is left out.
    for (const auto& path : tableView->indexPathsForVisibleRows()) {
        auto cell = tableView->cellForRowAtIndexPath(path);
        std::string row = cell->textLabel().text();
        if (const auto* detail = cell->detailTextLabel(); detail && !detail->text().empty()) row += " | " + detail->text();
        if (cell->accessoryType() == TableViewCell::AccessoryType::checkmark) row += " \u2713";
        texts.push_back(std::move(row));
    }
    return texts;
}

bool Driver::tap(const std::string& name) {
    auto button = find<Button>(name);
    if (!usable(button)) return false;
    button->tap();
    return true;
}

bool Driver::type(const std::string& name, const std::string& text) {
    auto field = find<TextField>(name);
    if (!usable(field)) return false;
    // The field takes focus before its text is set, as it would when a person types into it.
    field->becomeFirstResponder();
    field->setText(text);
    return true;
}

void Driver::tapOutside() {
    if (auto* v = frontmost()) v->touchesBegan();
}

bool Driver::selectSegment(const std::string& name, int index) {
    auto control = find<SegmentedControl>(name);
    // The index must lie within the segment count: with three segments, 0 to 2 pass and 3 is
    // refused.
    if (!usable(control) || index < 0 || index >= static_cast<int>(control->segments().size())) return false;
    control->tapSegment(index);
    return true;
}

bool Driver::toggle(const std::string& name) {
    auto control = find<Switch>(name);
    if (!usable(control)) return false;
    control->toggle();
    return true;
}

bool Driver::pickRow(const std::string& name, int row, int component) {
    auto picker = find<PickerView>(name);
    // The row is checked against the titles of the requested component only.
    if (!usable(picker) || row < 0 || row >= static_cast<int>(picker->titles(component).size())) return false;
    picker->pickRow(row, component);
    return true;
}

bool Driver::pickDate(const std::string& name, std::chrono::system_clock::time_point date) {
    auto picker = find<DatePicker>(name);
    if (!usable(picker)) return false;
    picker->pickDate(date);
    return true;
}

bool Driver::tapRow(const std::string& table, int row, int section) {
    auto tableView = find<TableView>(table);
    // The index path is built section first; a row with no cell is refused before any tap.
    if (!usable(tableView) || !tableView->cellForRowAtIndexPath({section, row})) return false;
    tableView->tapRow({section, row});
    return true;
}

bool Driver::deleteRow(const std::string& table, int row, int section) {
    auto tableView = find<TableView>(table);
    // After the usability check, the answer is whatever the table's own `deleteRow` reports.
    return usable(tableView) && tableView->deleteRow({section, row});
}

bool Driver::pullToRefresh(const std::string& table) {
    auto tableView = find<TableView>(table);
    // Refused when the table has no refresh control.
    if (!usable(tableView) || !tableView->refreshControl()) return false;
    tableView->refreshControl()->pull();
    return true;
}

bool Driver::chooseAlertAction(const std::string& title) {
    auto* a = alert();
    // False when no alert is up, or when no action has this title.
    return a && a->choose(title);
}

bool Driver::goBack() {
    auto* navigation = navigationController();
    // Needs at least two controllers to pop back to, and does nothing while an alert is on top.
    if (!navigation || navigation->viewControllers().size() < 2 || alert()) return false;
    navigation->goBack();
    return true;
}

bool Driver::pickTab(int index) {
    ViewController* v = window_->topPresentedViewController();
    // From the top presented controller, follows the last visible child until a tab bar controller
    // turns up, or the chain ends.
    while (v && !dynamic_cast<TabBarController*>(v)) {
        auto children = v->visibleChildren();
        v = children.empty() ? nullptr : children.back();
    }
    auto* tabs = dynamic_cast<TabBarController*>(v);
    if (!tabs || index < 0 || index >= static_cast<int>(tabs->viewControllers().size())) return false;
    tabs->setSelectedIndex(index);
    return true;
}

bool Driver::pickImage(std::shared_ptr<const Image> image) {
    // Only a picker that is the top presented controller is answered.
    auto* picker = dynamic_cast<ImagePickerController*>(window_->topPresentedViewController());
    if (!picker) return false;
    picker->finishPicking(std::move(image));
    return true;
}

bool Driver::cancelImagePicker() {
    auto* picker = dynamic_cast<ImagePickerController*>(window_->topPresentedViewController());
    if (!picker) return false;
    picker->cancel();
    return true;
}

}  // namespace kelpa::platform::ui
