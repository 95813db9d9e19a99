#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kelpa::server {

// What the service serves to browsers for share links: the page (the same for every token,
// its script asks for the data), its own style and script built into the binary, and Leaflet
// read once from the system's copy. Immutable after construction, so shared by all threads.
class WebAssets {
public:
    struct Asset {
        std::string contentType;
        std::string body;
    };
    struct Embedded {
        const char* name;
        const char* content;
    };
    static const std::vector<Embedded> embedded;

    // Leaflet's files come from leafletDir (leaflet.js, leaflet.css, images/); the map's tiles
    // from tileUrl ({z}, {x}, {y}, optionally {s}), shown with the attribution.
    WebAssets(const std::string& leafletDir, std::string tileUrl, std::string attribution);

    // The page a share link opens.
    const std::string& page() const { return page_; }
    // An asset under /web/, by its path below that; null when there is none.
    const Asset* find(std::string_view path) const;
    // Scripts, styles and connections from this service only; pictures from it and the tiles.
    const std::string& contentSecurityPolicy() const { return policy_; }
    // False when Leaflet was not found: pages then show no map.
    bool hasMap() const { return assets_.contains("leaflet/leaflet.js"); }

    // The origin a tile URL template loads from, as a policy source ("https://*.tile.example").
    static std::string tileSource(const std::string& tileUrl);
    static std::string escapeHtml(std::string_view text);

private:
    std::map<std::string, Asset, std::less<>> assets_;
    std::string page_;
    std::string policy_;
};

}  // namespace kelpa::server
