#pragma once

#include "client/bluetooth/MasterTableViewController.h"
#include "platform/NotificationSubscription.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelpa {

class RowPictures;
class TripBoard;
struct TripBoardRow;
class User;

// The trip board of the joined group: each joined member with picture and name, the next
// waypoint, the distance and the arrival time there, when the position was last seen, and a
// mark per waypoint; soonest arrival first. Pushed positions and arrivals update it as they
// come; a pull fetches the members anew.
class TripBoardViewController : public MasterTableViewController, public platform::ui::TableViewDataSource {
public:
    TripBoardViewController();
    ~TripBoardViewController() override;
    const char* className() const override { return "TripBoardViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;

    // The line under a member's name: "at 1 · to 2 · 11.1 km · arrives 10:20 · seen 40 s ago".
    static std::string detailText(const TripBoardRow& row, std::chrono::system_clock::time_point now);

    std::shared_ptr<platform::ui::TableView> tripTable;
    // What the board is of, or why it is empty.
    std::shared_ptr<platform::ui::Label> tripCaption;

private:
    void showJoinedGroup();
    void loadMembers(std::shared_ptr<platform::ui::RefreshControl> control);
    void pushed(const platform::Notification& notification);

    std::unique_ptr<TripBoard> board_;
    std::shared_ptr<RowPictures> pictures_;
    std::map<std::string, std::shared_ptr<User>> users_;  // the members' records, for their pictures
    std::vector<platform::NotificationSubscription> observers_;
};

}  // namespace kelpa
