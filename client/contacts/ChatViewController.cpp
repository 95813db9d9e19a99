/*
 * Builds and runs the chat screen. loadView creates the table, the text field and the send button.
 * viewDidLoad makes the screen their data source and delegate, flips the table and subscribes to
 * the reload notification. Rows come straight from the messages list, newest first, and each cell
 * is flipped back so its text stands upright inside the flipped table. Sending puts the new
 * message at the front of the list before the service answers, while a reload replaces the whole
 * list with the service's answer; callbacks hold the screen weakly, so a closed screen drops late
 * answers.
 */
#include "client/contacts/ChatViewController.h"

#include "client/app/ScreenSupport.h"
#include "client/model/Functions.h"
#include "client/model/Message.h"
#include "client/model/User.h"
#include "platform/Environment.h"
#include "platform/MainQueue.h"
#include "platform/ui/TableViewCell.h"

namespace kelpa {

namespace ui = platform::ui;

namespace {
// Keeps x and negates y. Applied to the table and again to each cell, the two flips cancel for the
// text while the rows are turned over, putting row 0 at the bottom.
const ui::Transform kFlipped{1, -1};
}

void ChatViewController::loadView() {
    MasterViewController::loadView();
    auto& root = *view();
    chatTableView = std::make_shared<ui::TableView>("chatTableView");
    chatTableView->setAccessibilityLabel("Messages");
    root.addSubview(chatTableView);
    textToSend = ScreenSupport::addField(root, "textToSend", "Message");
    sendButton = std::make_shared<ui::Button>("sendButton");
    sendButton->setTitle("Send");
    sendButton->addTarget(ui::Control::Event::primaryAction, [this](ui::Control&) { sendText(); });
    root.addSubview(sendButton);
}

void ChatViewController::viewDidLoad() {
    MasterViewController::viewDidLoad();
    setTitle(recipient && recipient->displayName ? *recipient->displayName : "(null)");
    // A screen opened without messages gets an empty list, so it draws zero rows.
    if (!messages) messages.emplace();
    textToSend->setDelegate(weakAs<ui::TextFieldDelegate>());
    chatTableView->setDataSource(weakAs<ui::TableViewDataSource>());
    chatTableView->setTransform(kFlipped);
    // The subscription is held in a member, so it lasts as long as the screen; the handler holds
    // the screen weakly and does nothing once it is gone.
    reloadObserver_ = platform::NotificationSubscription(
        platform::Environment::current()->notifications, kReloadNotification,
        [weak = weakAs<ChatViewController>()](const platform::Notification& notification) {
            if (auto self = weak.lock()) self->reloadChat(notification);
        });
    chatTableView->reloadData();
}

void ChatViewController::touchesBegan() { view()->endEditing(true); }

void ChatViewController::tableViewTapped() { view()->endEditing(true); }

int ChatViewController::numberOfSectionsInTableView(ui::TableView&) { return 1; }

int ChatViewController::numberOfRowsInSection(ui::TableView&, int) {
    return messages ? static_cast<int>(messages->size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ChatViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = ui::TableViewCell::initWithStyle(ui::TableViewCell::Style::subtitle, "Cell");
    const auto& message = messages->at(static_cast<std::size_t>(indexPath.row));
    auto me = User::getCurrentUser();
    // A message counts as this user's only when both IDs are present and equal; with no current
    // user or a missing ID it is drawn as received.
    const bool mine = me && message->fromUserID && me->userID && *message->fromUserID == *me->userID;
    cell->textLabel().setText(std::string(mine ? kSentFormat : kReceivedFormat) + message->text.value_or("(null)"));
    if (auto* detail = cell->detailTextLabel()) {
        detail->setText(message->sent ? Functions::getStringFromDate(*message->sent) : "(null)");
    }
    cell->setTransform(kFlipped);
    return cell;
}

void ChatViewController::sendText() {
    const std::string typed = textToSend->text();
    if (typed.empty()) return;
    auto me = User::getCurrentUser();
    auto message = std::make_shared<Message>();
    message->text = typed;
    if (me) message->fromUserID = me->userID;
    if (recipient) message->toUserID = recipient->userID;
    message->sent = platform::Environment::current()->mainQueue->now();
    Message::sendMessage(message, [weak = weakAs<ChatViewController>()](std::int32_t, Info info) {
        auto self = weak.lock();
        if (!self || !info) return;
        // The message stays in the list: the person sees what they wrote and why it failed.
        ScreenSupport::presentOK(*self, "error", *info);
    });
    if (!messages) messages.emplace();
    // Inserted at the front because the list is newest first, and row 0 is drawn at the bottom of
    // the flipped table.
    messages->insert(messages->begin(), message);
    chatTableView->reloadData();
    textToSend->setText("");
}

void ChatViewController::reloadChat(const platform::Notification&) {
    auto me = User::getCurrentUser();
    if (!me || !recipient) return;
    me->getMessagesWithUser(recipient, [weak = weakAs<ChatViewController>()](std::optional<RecordList<Message>> list,
                                                                            Info error) {
        auto self = weak.lock();
        // On an error or an absent list, the messages on screen stay as they were.
        if (!self || error || !list) return;
        self->messages = std::move(list);
        self->chatTableView->reloadData();
    });
}

void ChatViewController::textFieldDidBeginEditing(ui::TextField& textField) { animateTextField(textField, true); }

void ChatViewController::textFieldDidEndEditing(ui::TextField& textField) { animateTextField(textField, false); }

void ChatViewController::animateTextField(ui::TextField&, bool up) {
    // Moves the whole view up by kKeyboardShift when editing begins and down by the same amount
    // when it ends, so the two calls must pair up for the frame to return where it was.
    const double movement = up ? -kKeyboardShift : kKeyboardShift;
    ui::View::animateWithDuration(kKeyboardDuration, 0, ui::View::AnimationCurve::easeInOut, [this, movement] {
        auto frame = view()->frame();
        frame.y += movement;
        view()->setFrame(frame);
    });
}

}  // namespace kelpa
