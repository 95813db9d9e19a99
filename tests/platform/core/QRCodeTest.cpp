#include "platform/QRCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

using kelpa::platform::Image;
using kelpa::platform::QRCode;

namespace {

const std::string kShareLink = "https://kelpa.example/s/3q2-7wHkAbXo_9aV1c4YtQ";

// The grey value of a pixel (the pictures are black and white, so any channel).
std::uint8_t greyAt(const Image& image, int x, int y) {
    return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

}  // namespace

TEST(QRCode, SymbolsGrowWithTheTextAndCarryTheFinderPatterns) {
    const std::pair<std::string, int> cases[] = {{"Hello", 21}, {kShareLink, 33}, {std::string(300, 'x'), 69}};
    for (const auto& [text, size] : cases) {
        SCOPED_TRACE(text.size());
        const auto code = QRCode::encode(text);
        ASSERT_TRUE(code);
        EXPECT_EQ(code->size(), size);
        // Each corner but the bottom right holds a finder: a dark ring, a light ring, a dark core.
        for (const auto& [left, top] : {std::pair{0, 0}, {size - 7, 0}, {0, size - 7}}) {
            EXPECT_TRUE(code->isDark(left, top));
            EXPECT_TRUE(code->isDark(left + 6, top + 6));
            EXPECT_FALSE(code->isDark(left + 1, top + 1));
            EXPECT_TRUE(code->isDark(left + 3, top + 3));
        }
    }
}

TEST(QRCode, TheSameTextGivesTheSamePicture) {
    EXPECT_EQ(QRCode::encode(kShareLink)->image(232), QRCode::encode(kShareLink)->image(232));
    EXPECT_NE(QRCode::encode(kShareLink)->image(232), QRCode::encode(kShareLink + "x")->image(232));
}

TEST(QRCode, ThePictureHasWholePixelModulesAndAQuietZone) {
    const auto code = QRCode::encode(kShareLink);
    ASSERT_TRUE(code);
    // 33 modules and 2 x 4 of quiet zone: 5 pixels a module in 232, the 27 left over go round.
    const Image picture = code->image(232);
    ASSERT_EQ(picture.width, 232);
    ASSERT_EQ(picture.height, 232);
    const int scale = 5;
    const int offset = (232 - 33 * scale) / 2;
    ASSERT_GE(offset, QRCode::kQuietZone * scale);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const bool inSymbol = x >= offset && y >= offset && x < offset + 33 * scale && y < offset + 33 * scale;
            const bool dark = inSymbol && code->isDark((x - offset) / scale, (y - offset) / scale);
            ASSERT_EQ(greyAt(picture, x, y), dark ? 0 : 255) << x << "," << y;
        }
    }
    std::set<std::uint8_t> alpha;
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4) alpha.insert(picture.rgba[i]);
    EXPECT_EQ(alpha, std::set<std::uint8_t>{255});
}

TEST(QRCode, ATooSmallPictureStillGivesEachModuleAPixel) {
    const auto picture = QRCode::encode("Hello")->image(10);
    EXPECT_EQ(picture.width, 21 + 2 * QRCode::kQuietZone);
    EXPECT_EQ(picture.height, picture.width);
}

TEST(QRCode, NothingForAnEmptyOrOversizedText) {
    EXPECT_FALSE(QRCode::encode(""));
    EXPECT_FALSE(QRCode::encode(std::string(3000, 'x')));
    // Any bytes are taken, a zero byte too.
    EXPECT_TRUE(QRCode::encode(std::string("a\0b", 3)));
}
