#pragma once

#include "client/bluetooth/MasterViewController.h"
#include "client/model/Handlers.h"
#include "client/model/ShareLink.h"
#include "client/service/DateFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"

#include <cstddef>
#include <memory>
#include <string>

namespace kelpa {

class Group;

// Makes a view-only link to the joined group's live map for people without the app: the
// lifetime is chosen, the new link shown as text and as a QR code and copied on request. The
// group's live links are listed with their ends; a swipe revokes one after a confirmation.
class ShareLinkViewController : public MasterViewController, public platform::ui::TableViewDataSource {
public:
    // The QR code's side in pixels, as the screen shows it.
    static constexpr int kQRCodePixels = 192;

    const char* className() const override { return "ShareLinkViewController"; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void createLink();
    void copyLink();
    void loadLinks();
    // A link just made: its text and QR code, ready to copy.
    void showLink(std::shared_ptr<ShareLink> link);
    // Asks before the link at `row` ends for everybody who has it.
    void confirmRevoke(std::size_t row);
    void revoke(const std::shared_ptr<ShareLink>& link);
    // "Ends 14:30" on the day of `now`, "Ends Mar 4, 2026, 07:15" on another.
    static std::string endText(const ShareLink& link, Date now);

    int numberOfRowsInSection(platform::ui::TableView& tableView, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    void commitEditingStyle(platform::ui::TableView& tableView, platform::ui::TableViewCellEditingStyle editingStyle,
                            const platform::ui::IndexPath& indexPath) override;

    std::shared_ptr<Group> group;
    RecordList<ShareLink> links;
    std::shared_ptr<ShareLink> shownLink;

    std::shared_ptr<platform::ui::SegmentedControl> lifetimeSegment;
    std::shared_ptr<platform::ui::Button> createLinkButton;
    std::shared_ptr<platform::ui::Label> linkText;
    std::shared_ptr<platform::ui::Button> copyLinkButton;
    std::shared_ptr<platform::ui::ImageView> qrCode;
    std::shared_ptr<platform::ui::Label> linksStatus;
    std::shared_ptr<platform::ui::TableView> linksTableView;

private:
    std::string makerName(const ShareLink& link) const;
};

}  // namespace kelpa
