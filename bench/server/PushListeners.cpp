// Holds push connections open to kelpa-server and reads every frame, as the members' devices
// of a group do while its positions fan out to them. Used by run-load.
//   push-listeners PORT DEVICE:TOKEN...   (runs until SIGTERM or SIGINT, then prints the
//   frames received and the connections that were refused or dropped)
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

struct Totals {
    long frames = 0;
    int failed = 0;
};

class Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& io, Totals& totals) : ws_(io), totals_(totals) {}

    void start(const asio::ip::tcp::endpoint& at, const std::string& target) {
        beast::get_lowest_layer(ws_).async_connect(at, [self = shared_from_this(), target](beast::error_code ec) {
            if (ec) return self->fail();
            self->ws_.async_handshake("127.0.0.1", target, [self](beast::error_code ec) {
                if (ec) return self->fail();
                self->read();
            });
        });
    }
    void close() {
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->fail();
            ++self->totals_.frames;
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }
    void fail() {
        if (!closed_) ++totals_.failed;
        closed_ = true;
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    Totals& totals_;
    bool closed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: push-listeners PORT DEVICE:TOKEN...\n");
        return 2;
    }
    asio::io_context io;
    Totals totals;
    const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(argv[1])));
    std::vector<std::shared_ptr<Listener>> listeners;
    for (int i = 2; i < argc; ++i) {
        const std::string pair = argv[i];
        const auto colon = pair.find(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "push-listeners: %s is not DEVICE:TOKEN\n", argv[i]);
            return 2;
        }
        auto listener = std::make_shared<Listener>(io, totals);
        listener->start(at, "/push?deviceID=" + pair.substr(0, colon) + "&token=" + pair.substr(colon + 1));
        listeners.push_back(listener);
    }
    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) {
        // Stopping is not a drop: count the frames, then leave.
        std::printf("%ld frames on %zu connections, %d refused or dropped\n", totals.frames, listeners.size(),
                    totals.failed);
        std::fflush(stdout);
        io.stop();
    });
    io.run();
    return 0;
}
