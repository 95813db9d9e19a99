/*
 * Gathers, once at construction, everything the share page needs: the embedded files, the page
 * template filled with the escaped tile URL and attribution, Leaflet's files read from disk, and a
 * Content-Security-Policy whose image sources add the tile origin. Afterwards lookups only read
 * the map, which compares with std::less<> so a string_view path is found without building a
 * string.
 */
#include "server/web/WebAssets.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelpa::server {
namespace {

namespace fs = std::filesystem;

std::string contentTypeOf(std::string_view name) {
    if (name.ends_with(".html")) return "text/html; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".png")) return "image/png";
    if (name.ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    // Searching resumes after the inserted text, so a replacement that itself contains the pattern
    // is not replaced again.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

WebAssets::WebAssets(const std::string& leafletDir, std::string tileUrl, std::string attribution) {
    for (const auto& e : embedded) {
        // share.html is kept apart as the page template and is not reachable through find.
        if (std::string_view(e.name) == "share.html") {
            page_ = e.content;
            continue;
        }
        assets_[e.name] = {contentTypeOf(e.name), e.content};
    }
    // The error_code overloads keep a missing Leaflet directory from throwing; its files are then
    // simply absent and hasMap reports false.
    std::error_code ec;
    const fs::path dir(leafletDir);
    for (const char* name : {"leaflet.js", "leaflet.css"})
        if (fs::is_regular_file(dir / name, ec)) assets_[std::string("leaflet/") + name] = {contentTypeOf(name), readWhole(dir / name)};
    // Iteration stops at the first error, and only .png files are taken.
    for (fs::directory_iterator it(dir / "images", ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (it->is_regular_file(ec) && name.ends_with(".png"))
            assets_["leaflet/images/" + name] = {contentTypeOf(name), readWhole(it->path())};
    }
    replaceAll(page_, "{{TILES}}", escapeHtml(tileUrl));
    replaceAll(page_, "{{ATTRIBUTION}}", escapeHtml(attribution));
    // An empty tile source leaves img-src with 'self' and data: only.
    const auto tiles = tileSource(tileUrl);
    policy_ = "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:" +
              (tiles.empty() ? std::string() : " " + tiles) +
              "; connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

const WebAssets::Asset* WebAssets::find(std::string_view path) const {
    const auto it = assets_.find(path);
    return it == assets_.end() ? nullptr : &it->second;
}

std::string WebAssets::tileSource(const std::string& tileUrl) {
    const auto scheme = tileUrl.find("://");
    if (scheme == std::string::npos) return {};
    const auto schemeName = tileUrl.substr(0, scheme);
    if (schemeName != "http" && schemeName != "https") return {};
    const auto hostEnd = tileUrl.find('/', scheme + 3);
    std::string host = tileUrl.substr(scheme + 3, hostEnd == std::string::npos ? std::string::npos : hostEnd - scheme - 3);
    // Placeholders in the host ({s}) stand for any subdomain.
    for (auto open = host.find('{'); open != std::string::npos; open = host.find('{')) {
        const auto close = host.find('}', open);
        if (close == std::string::npos) return {};
        host.replace(open, close - open + 1, "*");
    }
    // An empty host, or one with a space, semicolon, comma or quote, is refused, since these
    // characters would change the policy's syntax.
    if (host.empty() || host.find_first_of(" ;,'\"") != std::string::npos) return {};
    return schemeName + "://" + host;
}

std::string WebAssets::escapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace kelpa::server
