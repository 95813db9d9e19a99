/*
 * Lets a member make, show, copy and revoke view-only links to a group. loadView builds the
 * controls with no link shown, and each appearance refetches the live links into `links`, which
 * the table reads. createLink asks for a link with the lifetime picked in the segment, passes the
 * reply to showLink and reloads the list. showLink sets the text, the copy button and the QR code
 * together. A swipe to delete goes through confirmRevoke to revoke, which also clears the shown
 * link when it is the one revoked; every service reply is dropped once the screen is gone, and
 * nothing is fetched until `group` has an id.
 */
#include "client/groups/ShareLinkViewController.h"

#include "client/app/ScreenSupport.h"
#include "client/model/Functions.h"
#include "client/model/Group.h"
#include "client/model/Member.h"
#include "client/model/User.h"
#include "client/service/Reply.h"
#include "platform/Environment.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/QRCode.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/TableViewCell.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelpa {

namespace ui = platform::ui;

namespace {
// The lifetime segments, in the order they are shown.
constexpr std::array<std::pair<ShareLink::Lifetime, const char*>, 4> kShareLinkLifetimes{{
    {ShareLink::Lifetime::quarterHour, "15 min"},
    {ShareLink::Lifetime::hour, "1 hour"},
    {ShareLink::Lifetime::eightHours, "8 hours"},
    {ShareLink::Lifetime::window, "Until the end"},
}};
// An index into kShareLinkLifetimes, so 1 preselects the second entry; it must stay below the
// array's four entries.
constexpr int kShareLinkDefaultLifetime = 1;
// Shared by showLink and the button's setup: copyLink turns the title to "Copied", and showing any
// link, or none, puts this title back.
constexpr const char* kShareLinkCopyTitle = "Copy link";
}  // namespace

void ShareLinkViewController::loadView() {
    MasterViewController::loadView();
    setTitle("Share a link");
    auto& root = *view();
    std::vector<std::string> segments;
    // Segment titles are taken from kShareLinkLifetimes in order, so createLink can map segment
    // index i straight back to entry i.
    for (const auto& [lifetime, title] : kShareLinkLifetimes) segments.emplace_back(title);
    lifetimeSegment = std::make_shared<ui::SegmentedControl>("lifetimeSegment", std::move(segments));
    lifetimeSegment->setAccessibilityLabel("Lasts");
    lifetimeSegment->setSelectedSegmentIndex(kShareLinkDefaultLifetime);
    root.addSubview(lifetimeSegment);
    createLinkButton = std::make_shared<ui::Button>("createLink");
    createLinkButton->setTitle("Create link");
    createLinkButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { createLink(); });
    root.addSubview(createLinkButton);

    linkText = std::make_shared<ui::Label>("linkText");
    root.addSubview(linkText);
    copyLinkButton = std::make_shared<ui::Button>("copyLink");
    copyLinkButton->setTitle(kShareLinkCopyTitle);
    copyLinkButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { copyLink(); });
    root.addSubview(copyLinkButton);
    qrCode = std::make_shared<ui::ImageView>("qrCode");
    qrCode->setAccessibilityLabel("The link as a QR code");
    root.addSubview(qrCode);
    // Starts with no link: the empty text hides the label and the copy button, and the QR view
    // shows only if encode returns a code for the empty text.
    showLink(nullptr);

    linksStatus = std::make_shared<ui::Label>("linksStatus");
    root.addSubview(linksStatus);
    linksTableView = std::make_shared<ui::TableView>("linksTableView");
    linksTableView->setAccessibilityLabel("Live links");
    root.addSubview(linksTableView);
}

void ShareLinkViewController::viewDidLoad() {
    MasterViewController::viewDidLoad();
    // Set here rather than in loadView; the table asks its data source for rows only after this.
    linksTableView->setDataSource(weakAs<ui::TableViewDataSource>());
}

void ShareLinkViewController::viewWillAppear(bool animated) {
    MasterViewController::viewWillAppear(animated);
    // Refetched on every appearance, so links that ended or were revoked meanwhile leave the list.
    loadLinks();
}

void ShareLinkViewController::createLink() {
    // Without a group id there is nothing to ask for; the button then stays enabled and nothing is
    // shown.
    if (!group || !group->groupID) return;
    const int selected = lifetimeSegment->selectedSegmentIndex();
    // The segment may report no selection as a negative index; that, or an index past the table,
    // is ignored so the lookup below stays in range.
    if (selected < 0 || static_cast<std::size_t>(selected) >= kShareLinkLifetimes.size()) return;
    // Disabled until the reply, so a second tap cannot make a second link; the handler enables it
    // again on success and failure alike.
    createLinkButton->setEnabled(false);
    ShareLink::create(*group->groupID, kShareLinkLifetimes[static_cast<std::size_t>(selected)].first,
                      [weak = weakAs<ShareLinkViewController>()](std::shared_ptr<ShareLink> link, Info error) {
                          auto self = weak.lock();
                          // The reply may come after the screen is gone; the weak pointer lets it
                          // be dropped then.
                          if (!self) return;
                          self->createLinkButton->setEnabled(true);
                          if (!link) {
                              // On failure the link shown before, if any, stays shown; the alert
                              // carries the service's message or the generic one.
                              return ScreenSupport::presentOK(*self, "Link not created",
                                                              error.value_or(Reply::kUnknownError));
                          }
                          self->showLink(std::move(link));
                          // The new link is live, so the list is fetched again to include it.
                          self->loadLinks();
                      });
}

void ShareLinkViewController::showLink(std::shared_ptr<ShareLink> link) {
    shownLink = std::move(link);
    // A record without link text counts as no link: the label and the copy button hide for the
    // empty text.
    const auto text = shownLink ? shownLink->link.value_or("") : std::string();
    const auto code = platform::QRCode::encode(text);
    linkText->setText(text);
    linkText->setHidden(text.empty());
    copyLinkButton->setTitle(kShareLinkCopyTitle);
    copyLinkButton->setHidden(text.empty());
    // The code is drawn kQRCodePixels on a side; without a code the image is cleared and the view
    // hidden, whatever the text shows.
    qrCode->setImage(code ? std::make_shared<const platform::Image>(code->image(kQRCodePixels)) : nullptr);
    qrCode->setHidden(!code);
}

void ShareLinkViewController::copyLink() {
    // Nothing to copy until a link with text is shown.
    if (!shownLink || !shownLink->link) return;
    const auto& clipboard = platform::Environment::current()->clipboard;
    // An environment without a clipboard only logs, and the button keeps its title.
    if (!clipboard) return platform::log("no clipboard to copy the link to");
    clipboard->setText(*shownLink->link);
    // Stays "Copied" until showLink sets the title back for the next link.
    copyLinkButton->setTitle("Copied");
}

void ShareLinkViewController::loadLinks() {
    if (!group || !group->groupID) return;
    ShareLink::load(*group->groupID, [weak = weakAs<ShareLinkViewController>()](
                                         std::optional<RecordList<ShareLink>> loaded, Info error) {
        auto self = weak.lock();
        if (!self) return;
        if (!loaded) {
            // The rows shown before stay; they may be out of date, and the label says why.
            self->linksStatus->setText(error.value_or(Reply::kUnknownError));
            self->linksStatus->setHidden(false);
            return;
        }
        // A successful load replaces the whole list; the status label shows "No live links" only
        // while the list is empty.
        self->links = std::move(*loaded);
        self->linksStatus->setText("No live links");
        self->linksStatus->setHidden(!self->links.empty());
        self->linksTableView->reloadData();
    });
}

std::string ShareLinkViewController::endText(const ShareLink& link, Date now) {
    // A link without an end lasts as long as the group.
    if (!link.ends) return "Ends with the group";
    const auto time = Functions::getTimeOfDayFromDate(*link.ends);
    // Days are compared by their medium-date text, so an end and `now` count as one day whenever
    // ScreenSupport formats them alike; then only the time is shown.
    if (ScreenSupport::mediumDate(*link.ends) == ScreenSupport::mediumDate(now)) return "Ends " + time;
    return "Ends " + ScreenSupport::mediumDate(*link.ends) + ", " + time;
}

std::string ShareLinkViewController::makerName(const ShareLink& link) const {
    // A link without a maker gets an empty subtitle, as does a maker who is not among the loaded
    // members or has no display name.
    if (!link.createdBy) return "";
    auto me = User::getCurrentUser();
    // The current user is checked before the members, so one's own links read "Made by you" rather
    // than one's own name.
    if (me && me->userID == link.createdBy) return "Made by you";
    if (group && group->members) {
        for (const auto& member : *group->members) {
            if (member && member->user && member->user->userID == link.createdBy && member->user->displayName)
                return "Made by " + *member->user->displayName;
        }
    }
    return "";
}

int ShareLinkViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(links.size()); }

std::shared_ptr<ui::TableViewCell> ShareLinkViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                  const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("LinkCell");
    // A cell is made only when none can be reused; the subtitle style gives the detail label that
    // carries the maker.
    if (!cell) cell = ui::TableViewCell::initWithStyle(ui::TableViewCell::Style::subtitle, "LinkCell");
    // A row outside `links` gets the cell as dequeued, with no text set, rather than an
    // out-of-range read.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= links.size()) return cell;
    const auto& link = *links[static_cast<std::size_t>(indexPath.row)];
    // The end is judged against the main queue's clock, so "the same day" follows the
    // environment's time.
    cell->textLabel().setText(endText(link, platform::Environment::current()->mainQueue->now()));
    if (auto* detail = cell->detailTextLabel()) detail->setText(makerName(link));
    return cell;
}

// Every row can be swiped; commitEditingStyle decides what a swipe does.
bool ShareLinkViewController::canEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) { return true; }

void ShareLinkViewController::commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle editingStyle,
                                                 const ui::IndexPath& indexPath) {
    // Only deletion revokes; a negative row is dropped before the cast to unsigned, where it would
    // wrap to a huge index.
    if (editingStyle != ui::TableViewCellEditingStyle::deleteStyle || indexPath.row < 0) return;
    confirmRevoke(static_cast<std::size_t>(indexPath.row));
}

void ShareLinkViewController::confirmRevoke(std::size_t row) {
    // Checked again, as the list may have been reloaded between the swipe and this call.
    if (row >= links.size()) return;
    // The record is copied into the action, so the link asked about is the one revoked even if
    // `links` is replaced while the alert is open.
    auto link = links[row];
    auto alert = ui::AlertController::alertControllerWithTitle(
        "Revoke this link?", "Whoever has it can no longer follow the group.", ui::AlertController::Style::alert);
    // Cancel has no handler: the alert only closes.
    alert->addAction(ui::AlertAction::actionWithTitle("Cancel", ui::AlertAction::Style::cancel, nullptr));
    alert->addAction(ui::AlertAction::actionWithTitle(
        "Revoke", ui::AlertAction::Style::destructive,
        [weak = weakAs<ShareLinkViewController>(), link](ui::AlertAction&) {
            if (auto self = weak.lock()) self->revoke(link);
        }));
    presentViewController(alert, true);
}

void ShareLinkViewController::revoke(const std::shared_ptr<ShareLink>& link) {
    // Without a group id or a link record there is nothing to revoke.
    if (!group || !group->groupID || !link) return;
    ShareLink::revoke(*group->groupID, link->linkID,
                      [weak = weakAs<ShareLinkViewController>(), link](std::int32_t code, Info info) {
                          auto self = weak.lock();
                          if (!self) return;
                          // A non-zero code means the service kept the link; it stays shown and
                          // listed.
                          if (code != 0) {
                              ScreenSupport::presentOK(*self, "Link not revoked", info.value_or(Reply::kUnknownError));
                          } else if (self->shownLink && self->shownLink->linkID == link->linkID) {
                              // A revoked link leads nowhere: it is no longer offered.
                              self->showLink(nullptr);
                          }
                          // Reloaded after success and failure alike, so the list shows what the
                          // service holds.
                          self->loadLinks();
                      });
}

}  // namespace kelpa
