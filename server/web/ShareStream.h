#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "server/push/PositionCoalescer.h"
#include "server/push/PushTarget.h"
#include "server/store/ShareLinkRow.h"
#include "server/web/ShareView.h"

namespace kelpa::server {

struct HttpContext;

// The live feed of one open share page: a WebSocket on which the service sends the group as
// the page shows it (ShareView's frames) and then each move, until the link ends. The page
// sends nothing; the token in the address is all it gives. The stream listens under the
// group's viewer key in the push hub: position pushes (at most one frame a second) move the
// pins, any other push about the group (membership, revocation) reloads the view, and so does
// a timer at the link's end and every minute, so an ended link is noticed on every process.
template <class Stream>
class ShareStream : public PushTarget, public std::enable_shared_from_this<ShareStream<Stream>> {
public:
    // A token that is not well formed is never looked up, but counts as a wrong one.
    ShareStream(Stream stream, HttpContext& context, std::optional<std::string> tokenHash, std::string clientAddress);

    void start(boost::beast::http::request<boost::beast::http::string_body> upgrade);
    void sendPush(std::string payload) override;

private:
    struct Found {
        std::optional<ShareLinkRow> link;
        ShareView::Snapshot view;
    };
    void refresh();
    // Reads the link and the group on the database worker, then shows them. The first look
    // counts a wrong token against the address and starts listening for the group's pushes.
    void look(bool first);
    void show(Found found);
    void relay(const nlohmann::json& positions);
    void waitForPositions();
    void scheduleCheck(std::int64_t endsIn);
    void read();
    void enqueue(std::string frame);
    void writeNext();
    void end();
    void finish();
    using std::enable_shared_from_this<ShareStream<Stream>>::shared_from_this;

    boost::beast::websocket::stream<Stream> ws_;
    HttpContext& context_;
    std::optional<std::string> tokenHash_;
    std::string clientAddress_;
    std::optional<ShareLinkRow> link_;
    std::map<std::string, int> keys_;  // the page's number of each member, by user id
    bool shown_ = false;               // the snapshot went out: pushes can be relayed
    std::deque<std::string> early_;    // pushes that came before it
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    PositionCoalescer positions_;
    boost::asio::steady_timer positionTimer_;
    std::optional<PositionCoalescer::Clock::time_point> positionsDue_;
    boost::asio::steady_timer checkTimer_;
    boost::beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    bool attached_ = false;
    bool ending_ = false;
    bool closed_ = false;
};

extern template class ShareStream<boost::beast::tcp_stream>;
extern template class ShareStream<boost::beast::ssl_stream<boost::beast::tcp_stream>>;

}  // namespace kelpa::server
