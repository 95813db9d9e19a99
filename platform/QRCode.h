#pragma once

#include "platform/Image.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kelpa::platform {

// A text as a QR code symbol (libqrencode, byte mode, error correction level M), and the
// symbol as a picture a camera reads: whole pixels a module and a light quiet zone round it.
class QRCode {
public:
    // Light modules round the symbol; scanners need at least four.
    static constexpr int kQuietZone = 4;

    // None for an empty text or one too long for the largest symbol.
    static std::optional<QRCode> encode(std::string_view text);

    // Modules along one side, without the quiet zone.
    int size() const { return size_; }
    bool isDark(int x, int y) const { return dark_[static_cast<std::size_t>(y) * size_ + x] != 0; }

    // A square picture of `pixels` a side (at least one pixel a module): each module a whole
    // number of pixels, so it stays sharp when shown at that size; what is left over widens
    // the quiet zone.
    Image image(int pixels) const;

private:
    QRCode(int size, std::vector<unsigned char> dark) : size_(size), dark_(std::move(dark)) {}

    int size_;
    std::vector<unsigned char> dark_;
};

}  // namespace kelpa::platform
