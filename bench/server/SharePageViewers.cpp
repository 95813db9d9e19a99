// Opens many share pages on one link while the group's members report, as a crowd following a
// group at home would, and measures how long each move takes to reach the pages. Used by
// run-share-pages.
//   share-page-viewers PORT TOKEN PAGES SECONDS REPORTS_PER_SECOND USER:DEVICE...
// Each report's latitude carries the moment it was sent, so a page reads the delay off the
// position it is shown. Prints the pages that opened, the frames they got, and the delays.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;

namespace {

// Both the report encoding and the page decoding measure from this one process-wide start.
const Clock::time_point kStart = Clock::now();
// This is one millisecond as degrees of latitude. The %.7f format keeps 7 decimals, so a position
// carries its send time to 1 ms.
constexpr double kMillisecondDegrees = 1e-7;

double sinceStartMs() { return std::chrono::duration<double, std::milli>(Clock::now() - kStart).count(); }

// One Totals instance is shared by all pages. It is only touched on the viewers thread and read by
// main after that thread joins.
struct Totals {
    long snapshots = 0;
    long frames = 0;
    int opened = 0;
    int failed = 0;
    std::vector<double> delaysMs;
};

// Each page is kept alive only by the shared_from_this copies in its pending handlers.
class Page : public std::enable_shared_from_this<Page> {
public:
    Page(asio::io_context& io, Totals& totals) : ws_(io), totals_(totals) {}

    void start(const asio::ip::tcp::endpoint& at, const std::string& target) {
        beast::get_lowest_layer(ws_).async_connect(at, [self = shared_from_this(), target](beast::error_code ec) {
            if (ec) return self->fail();
            self->ws_.async_handshake("127.0.0.1", target, [self](beast::error_code ec) {
                if (ec) return self->fail();
                ++self->totals_.opened;
                self->read();
            });
        });
    }

private:
    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->fail();
            // Parsing is done without exceptions, so malformed text yields a discarded value that
            // take ignores as a non-object.
            self->take(nlohmann::json::parse(beast::buffers_to_string(self->buffer_.data()), nullptr, false));
            self->buffer_.consume(self->buffer_.size());
            self->read();
        });
    }
    void take(const nlohmann::json& frame) {
        const auto type = frame.is_object() ? frame.value("type", "") : "";
        if (type == "snapshot") ++totals_.snapshots;
        if (type != "positions") return;
        ++totals_.frames;
        const double now = sinceStartMs();
        for (const auto& member : frame["members"]) {
            // This inverts the report encoding; for example, a latitude of 47.0002500 gives 2500
            // ms.
            const double sent = (member.value("lat", 0.0) - 47.0) / kMillisecondDegrees;
            // Positions not encoded by this run decode to zero or less and are skipped.
            if (sent > 0) totals_.delaysMs.push_back(now - sent);
        }
    }
    // A page counts as failed at most once, however many of its handlers report an error.
    void fail() {
        if (!failed_) ++totals_.failed;
        failed_ = true;
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    Totals& totals_;
    bool failed_ = false;
};

// Reports positions round the members at the given rate over one kept-alive connection.
void report(const asio::ip::tcp::endpoint& at, const std::vector<std::string>& members, double perSecond,
            Clock::time_point until, long& sent) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(at);
    beast::flat_buffer buffer;
    // For example, 20 reports per second gives a 50 ms step.
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / perSecond));
    auto next = Clock::now();
    for (std::size_t i = 0; Clock::now() < until; ++i) {
        // If a report ran late, `next` is already past and the loop sends without sleeping until
        // it catches up.
        std::this_thread::sleep_until(next);
        next += step;
        // Members are used in turn, and each entry is split at its first colon into userID and
        // deviceID.
        const auto& member = members[i % members.size()];
        const auto colon = member.find(':');
        char lati[32];
        std::snprintf(lati, sizeof lati, "%.7f", 47.0 + sinceStartMs() * kMillisecondDegrees);
        http::request<http::string_body> request{http::verb::post, "/api/v1.1/API.php", 11};
        request.set(http::field::host, "127.0.0.1");
        request.set(http::field::content_type, "application/x-www-form-urlencoded");
        request.body() = std::string("action=200&lati=") + lati + "&longi=11.0&userID=" + member.substr(0, colon) +
                         "&deviceID=" + member.substr(colon + 1);
        request.prepare_payload();
        http::write(stream, request);
        http::response<http::string_body> response;
        // The response is read before the next request, so only one report is ever in flight on
        // the connection.
        http::read(stream, buffer, response);
        ++sent;
    }
}

double percentile(std::vector<double>& values, double p) {
    if (values.empty()) return 0;
    // The index is truncated: with 11 values, p = 0.9 gives index 9. nth_element reorders in
    // place, which later calls tolerate.
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: share-page-viewers PORT TOKEN PAGES SECONDS REPORTS_PER_SECOND USER:DEVICE...\n");
        return 2;
    }
    const asio::ip::tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(std::stoi(argv[1])));
    const std::string target = std::string("/s/") + argv[2] + "/live";
    const int pages = std::stoi(argv[3]);
    const double seconds = std::stod(argv[4]);
    const double perSecond = std::stod(argv[5]);
    const std::vector<std::string> members(argv + 6, argv + argc);

    asio::io_context io;
    Totals totals;
    // No handle is kept; the pages live through their handlers.
    for (int i = 0; i < pages; ++i) std::make_shared<Page>(io, totals)->start(at, target);
    // A single thread runs every page's handlers, so Totals needs no lock.
    std::thread viewers([&io] { io.run(); });
    // The pages open and read their first view, then the members report.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long sent = 0;
    // This blocks main until the reporting time is up.
    report(at, members, perSecond, Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)), sent);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the last moves arrive
    // Stopping the context abandons the pending reads, so they do not count as drops.
    io.stop();
    viewers.join();

    std::printf("pages opened %d of %d, dropped %d, first views %ld\n", totals.opened, pages, totals.failed, totals.snapshots);
    std::printf("reports sent %ld (%.1f/s); position frames on the pages %ld (%.2f per page per second)\n", sent,
                static_cast<double>(sent) / seconds, totals.frames,
                static_cast<double>(totals.frames) / std::max(1, totals.opened) / seconds);
    auto& d = totals.delaysMs;
    std::printf("delay report -> page, ms: p50 %.0f  p90 %.0f  p99 %.0f  max %.0f  (%zu moves)\n", percentile(d, 0.5),
                percentile(d, 0.9), percentile(d, 0.99), d.empty() ? 0.0 : *std::max_element(d.begin(), d.end()), d.size());
    // The exit status is nonzero unless every requested page opened.
    return totals.opened == pages ? 0 : 1;
}
