/*
 * Shows the joined group's TripBoard in a table. The board is rebuilt from the cached group
 * whenever the view appears, and again once a fresh member load for the same group returns.
 * Between loads, position and trip-event notifications feed their JSON to the board, and those
 * pushes reload the table only when the board reports a change. users_ keeps every member's user
 * record for the row pictures, while the board's rows hold only joined members.
 */
#include "client/trip/TripBoardViewController.h"

#include "client/groups/RowPictures.h"
#include "client/model/Functions.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/User.h"
#include "client/trip/TripBoard.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"

#include <fmt/format.h>

namespace kelpa {

namespace ui = platform::ui;

TripBoardViewController::TripBoardViewController() = default;
TripBoardViewController::~TripBoardViewController() = default;

void TripBoardViewController::loadView() {
    MasterTableViewController::loadView();
    setTitle("Trip");
    pictures_ = RowPictures::make();
    tripCaption = std::make_shared<ui::Label>("tripCaption");
    view()->addSubview(tripCaption);
    tripTable = std::make_shared<ui::TableView>("tripTable");
    tripTable->setAccessibilityLabel("Trip");
    auto refresh = std::make_shared<ui::RefreshControl>("refreshTrip");
    // The pull passes its own control along, so the load can end the spinner when it returns.
    refresh->addTarget(ui::Control::Event::valueChanged, [this](ui::Control& sender) {
        loadMembers(std::static_pointer_cast<ui::RefreshControl>(sender.shared_from_this()));
    });
    tripTable->setRefreshControl(refresh);
    view()->addSubview(tripTable);
}

void TripBoardViewController::viewDidLoad() {
    MasterTableViewController::viewDidLoad();
    tripTable->setDataSource(weakAs<ui::TableViewDataSource>());
    auto notifications = platform::Environment::current()->notifications;
    for (const char* name : {"positionsPushed", "tripEventPushed"}) {
        // The handler holds the controller weakly, so a notification arriving after the controller
        // is gone does nothing; the subscriptions are kept in observers_ alongside the controller.
        observers_.emplace_back(notifications, name,
                                [weak = weakAs<TripBoardViewController>()](const platform::Notification& n) {
                                    if (auto self = weak.lock()) self->pushed(n);
                                });
    }
}

void TripBoardViewController::viewWillAppear(bool animated) {
    MasterTableViewController::viewWillAppear(animated);
    // The cached group is shown at once, then the members are fetched to refresh it.
    showJoinedGroup();
    loadMembers(nullptr);
}

void TripBoardViewController::showJoinedGroup() {
    auto joined = Group::getJoinedGroup();
    // Each rebuild starts from the group's records, so progress taken from pushes since then is
    // replaced by what those records carry.
    board_ = joined ? std::make_unique<TripBoard>(*joined) : nullptr;
    users_.clear();
    if (joined && joined->members)
        for (const auto& member : *joined->members)
            if (member && member->user && member->user->userID) users_[*member->user->userID] = member->user;
    tripCaption->setText(joined ? fmt::format("{}: soonest arrival first", joined->jDescription.value_or("The group"))
                                : "Join a group to see its trip");
    tripTable->reloadData();
}

void TripBoardViewController::loadMembers(std::shared_ptr<ui::RefreshControl> control) {
    auto joined = Group::getJoinedGroup();
    if (!joined) {
        if (control) control->endRefreshing();
        return;
    }
    // The members' records carry their positions with the progress.
    joined->loadMembersWithCompletitionHandler(
        [weak = weakAs<TripBoardViewController>(), joined, control](std::optional<RecordList<Member>> members,
                                                                     Info error) {
            // The spinner ends first, even when the controller is gone or the load failed.
            if (control) control->endRefreshing();
            auto self = weak.lock();
            if (!self) return;
            if (error) return platform::log(*error);
            // The board is redrawn only when the joined group is still the same one the load was
            // started for.
            if (members && Group::getJoinedGroup() == joined) self->showJoinedGroup();
        },
        true);
}

void TripBoardViewController::pushed(const platform::Notification& notification) {
    // Only a notification whose object holds nlohmann::json is taken; any other object casts to
    // null and is ignored.
    const auto* push = std::any_cast<nlohmann::json>(&notification.object);
    if (push && board_ && board_->take(*push)) tripTable->reloadData();
}

int TripBoardViewController::numberOfRowsInSection(ui::TableView&, int) {
    return board_ ? static_cast<int>(board_->rows().size()) : 0;
}

std::string TripBoardViewController::detailText(const TripBoardRow& row, std::chrono::system_clock::time_point now) {
    std::vector<std::string> parts;
    if (row.trip) {
        const auto& trip = *row.trip;
        if (trip.at) parts.push_back(fmt::format("at {}", *trip.at));
        if (trip.next) {
            parts.push_back(fmt::format("to {}", *trip.next));
            if (trip.distance) parts.push_back(TripBoard::distanceText(trip.distance));
            if (trip.eta) parts.push_back("arrives " + Functions::getTimeOfDayFromDate(*trip.eta));
        } else if (!trip.reached.empty()) {
            parts.push_back("all waypoints reached");
        }
    }
    if (row.seen)
        parts.push_back("seen " + Functions::getAgeTextFromSeconds(
                                      std::chrono::duration_cast<std::chrono::seconds>(now - *row.seen)));
    else
        parts.push_back("no position yet");
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " \u00b7 ") + part;
    return out;
}

std::shared_ptr<ui::TableViewCell> TripBoardViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                  const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = ui::TableViewCell::initWithStyle(ui::TableViewCell::Style::subtitle, "Cell");
    // An index outside the board, or no board at all, returns the cell unfilled.
    if (!board_ || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= board_->rows().size()) return cell;
    const auto& row = board_->rows()[static_cast<std::size_t>(indexPath.row)];
    cell->textLabel().setText(row.name.empty() ? "A member" : row.name);
    // A reused or new cell may lack a detail label; the age text is measured against the main
    // queue's clock.
    if (auto* detail = cell->detailTextLabel())
        detail->setText(detailText(row, platform::Environment::current()->mainQueue->now()));
    // The marks, one a waypoint: reached, there now, ahead.
    auto marks = std::make_shared<ui::Label>("marks");
    marks->setText(board_->marks(row));
    // A fresh marks label is made for each cell, and a group without waypoints shows no accessory.
    cell->setAccessoryView(board_->waypoints().empty() ? nullptr : marks);
    const auto user = users_.find(row.userID);
    // A row whose member has no record in users_ passes nullptr to the picture helper.
    pictures_->show(cell, user == users_.end() ? nullptr : user->second);
    return cell;
}

}  // namespace kelpa
