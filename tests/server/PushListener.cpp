/*
 * Opens a WebSocket to the local service, plain or over TLS, and collects incoming frames on a
 * background thread. Either constructor connects and handshakes synchronously under a 30-second
 * deadline, then hands the stream to listen. listen lifts the deadline and starts a thread that
 * runs the io_context with a read that re-arms itself. Each frame is parsed and appended to
 * pushes_ under mutex_, and arrived_ is notified; a read error sets closed_ instead and ends the
 * loop. waitFor, waitForClose and received read that shared state under the same mutex, and the
 * destructor closes the socket on the io thread before joining.
 */
#include "tests/server/PushListener.h"

#include <optional>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace kelpa::server::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

// The constructor engages exactly one of plain or secure. The stream lives here, so the reference
// captured by listen's thread stays valid until destruction.
struct PushListener::Connection {
    boost::asio::io_context io;
    std::optional<websocket::stream<beast::tcp_stream>> plain;
    std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> secure;
    beast::flat_buffer buffer;

    // Closes the raw socket with the error ignored. This makes the pending async_read complete
    // with an error, which ends the read loop.
    void close() {
        beast::error_code ignored;
        if (plain) beast::get_lowest_layer(*plain).socket().close(ignored);
        if (secure) beast::get_lowest_layer(*secure).socket().close(ignored);
    }
};

PushListener::PushListener(std::uint16_t port, const std::string& target)
    : connection_(std::make_unique<Connection>()) {
    auto& c = *connection_;
    // Always connects to the loopback address; only the port and target vary.
    const tcp::endpoint server(boost::asio::ip::make_address("127.0.0.1"), port);
    auto& ws = c.plain.emplace(c.io);
    beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
    beast::get_lowest_layer(ws).connect(server);
    ws.handshake("127.0.0.1", target);
    listen(ws);
}

PushListener::PushListener(std::uint16_t port, const std::string& deviceId, const std::string& token,
                           boost::asio::ssl::context* tls)
    : connection_(std::make_unique<Connection>()) {
    auto& c = *connection_;
    const tcp::endpoint server(boost::asio::ip::make_address("127.0.0.1"), port);
    const std::string target = "/push?deviceID=" + deviceId + "&token=" + token;
    if (tls) {
        auto& ws = c.secure.emplace(c.io, *tls);
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(ws).connect(server);
        // The TLS handshake must finish first, because the WebSocket handshake runs over the
        // encrypted stream.
        ws.next_layer().handshake(boost::asio::ssl::stream_base::client);
        ws.handshake("127.0.0.1", target);
        listen(ws);
    } else {
        auto& ws = c.plain.emplace(c.io);
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(30));
        beast::get_lowest_layer(ws).connect(server);
        ws.handshake("127.0.0.1", target);
        listen(ws);
    }
}

template <class WebSocket>
void PushListener::listen(WebSocket& ws) {
    // Clears the connect deadline so an idle push connection is not timed out while a test waits.
    beast::get_lowest_layer(ws).expires_never();
    thread_ = std::thread([this, &ws] {
        auto& c = *connection_;
        // read refers to itself by reference. This holds because read is a local of the thread
        // lambda, and every completion runs inside c.io.run() below, before read goes out of
        // scope.
        std::function<void()> read = [this, &c, &ws, &read] {
            ws.async_read(c.buffer, [this, &c, &read](beast::error_code ec, std::size_t) {
                if (ec) {
                    {
                        std::lock_guard lock(mutex_);
                        closed_ = true;
                    }
                    arrived_.notify_all();
                    return;
                }
                // Parsing with exceptions disabled turns a frame that is not JSON into a discarded
                // value instead of throwing on the io thread.
                auto push = nlohmann::json::parse(beast::buffers_to_string(c.buffer.data()), nullptr, false);
                // Empties the buffer so the next frame is not appended to this one.
                c.buffer.consume(c.buffer.size());
                {
                    std::lock_guard lock(mutex_);
                    pushes_.push_back(std::move(push));
                }
                arrived_.notify_all();
                // The read is re-armed only after success. After an error the io_context runs out
                // of work, run returns and the thread ends.
                read();
            });
        };
        read();
        c.io.run();
    });
}

PushListener::~PushListener() {
    // The close is posted rather than called directly because the socket is otherwise touched only
    // from the io thread. join then waits for the loop to finish.
    boost::asio::post(connection_->io, [this] { connection_->close(); });
    thread_.join();
}

bool PushListener::waitFor(const std::function<bool(const nlohmann::json&)>& match,
                           std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate scans every push received so far, so one that arrived before the call also
    // counts. At the deadline, wait_for returns the predicate's last result.
    return arrived_.wait_for(lock, timeout, [&] {
        for (const auto& p : pushes_)
            if (match(p)) return true;
        return false;
    });
}

bool PushListener::waitForClose(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return closed_; });
}

std::vector<nlohmann::json> PushListener::received() const {
    std::lock_guard lock(mutex_);
    return pushes_;
}

}  // namespace kelpa::server::testing
