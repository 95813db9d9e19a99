/*
 * Encodes a text with libqrencode into a width-by-width grid of dark flags, then draws that grid
 * as an RGBA picture in which each module is a whole number of pixels, centred on white.
 */
#include "platform/QRCode.h"

#include <qrencode.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kelpa::platform {

std::optional<QRCode> QRCode::encode(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Version 0 lets the library pick the smallest symbol the text fits.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) return std::nullopt;
    const auto count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    std::vector<unsigned char> dark(count);
    // Bit 0 of each byte is the module's colour; the others are the library's bookkeeping.
    std::transform(code->data, code->data + count, dark.begin(), [](unsigned char module) { return module & 1; });
    return QRCode(code->width, std::move(dark));
}

Image QRCode::image(int pixels) const {
    const int modules = size_ + 2 * kQuietZone;
    // Example: a 21-module symbol plus quiet zone is 29 modules; for 100 pixels the scale is 3,
    // the side 100 and the offset (100 - 63) / 2 = 18; below 29 pixels the scale stays 1 and the
    // side grows to 29.
    const int scale = std::max(1, pixels / modules);
    const int side = std::max(pixels, modules * scale);
    const int offset = (side - size_ * scale) / 2;
    // Every byte starts at 255, so background and alpha are white and opaque, and dark modules
    // clear only the three colour bytes.
    Image picture{side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 255)};
    for (int y = 0; y < size_; ++y) {
        for (int x = 0; x < size_; ++x) {
            if (!isDark(x, y)) continue;
            for (int row = 0; row < scale; ++row) {
                auto* pixel = &picture.rgba[(static_cast<std::size_t>(offset + y * scale + row) * side + offset + x * scale) * 4];
                for (int column = 0; column < scale; ++column, pixel += 4) std::fill(pixel, pixel + 3, 0);
            }
        }
    }
    return picture;
}

}  // namespace kelpa::platform
