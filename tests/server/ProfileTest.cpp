// Profile pictures: upload, conditional download, size and format checks, delete.
#include <gmock/gmock.h>

#include "tests/server/TestJpeg.h"
#include "tests/server/TripFixture.h"

namespace kelpa::server::testing {
namespace {

using nlohmann::json;

// Adds nothing to ServerFixture; it exists so the tests below can be instantiated once per
// database engine.
class ProfileTest : public ServerFixture {};

TEST_P(ProfileTest, UploadServeAndDelete) {
    Installation ann = install(), ben = install();
    ann.registerEmail("ann@example.org", "Ann");
    ben.registerEmail("ben@example.org", "Ben");
    const std::string path = "/Profiles/" + ann.userId();

    // No picture is marked, so that asking again is a revalidation.
    const auto none = ben.http().get(path);
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.body, "");
    // Even the 404 carries the tag "none". Sending it back is what turns the next request into a
    // 304 instead of another 404.
    EXPECT_EQ(none.headers.at("ETag"), "\"none\"");
    const auto stillNone = ben.http().get(path, {{"If-None-Match", "\"none\""}});
    EXPECT_EQ(stillNone.status, 304);
    EXPECT_EQ(stillNone.body, "");

    // uploadPicture returns the action's JSON reply, and code 0 means the picture was accepted.
    EXPECT_EQ(ann.uploadPicture(testJpeg()), (json{{"code", 0}}));
    const auto picture = ben.http().get(path);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.headers.at("Content-Type"), "image/jpeg");
    EXPECT_GE(picture.body.size(), 300u);
    EXPECT_EQ(picture.body.substr(0, 3), "\xff\xd8\xff");
    const std::string etag = picture.headers.at("ETag");

    const auto unchanged = ben.http().get(path, {{"If-None-Match", etag}});
    EXPECT_EQ(unchanged.status, 304);
    EXPECT_EQ(unchanged.body, "");
    // Only an exact tag match gives 304. A foreign tag, or the "none" tag of the empty state, both
    // get the picture again.
    EXPECT_EQ(ben.http().get(path, {{"If-None-Match", "\"other\""}}).status, 200);
    EXPECT_EQ(ben.http().get(path, {{"If-None-Match", "\"none\""}}).status, 200);

    // A new picture gets a new tag.
    EXPECT_EQ(ann.uploadPicture(testJpeg(80, 60)), (json{{"code", 0}}));
    EXPECT_NE(ben.http().get(path).headers.at("ETag"), etag);

    std::string huge = testJpeg();
    // Pads the valid picture to 5 * 1024 * 1024 + 1 = 5,242,881 bytes, one byte over the limit, so
    // its size alone causes the refusal.
    huge.resize(5 * 1024 * 1024 + 1, '\0');
    EXPECT_EQ(ann.uploadPicture(huge), (json{{"code", 1}, {"info", "The picture is larger than 5 MB"}}));

    // Action 109 removes the picture, after which the path is back to 404. A path that names no
    // user also gives 404.
    EXPECT_EQ(ann.call(109), (json{{"code", 0}}));
    EXPECT_EQ(ben.http().get(path).status, 404);
    EXPECT_EQ(ben.http().get("/Profiles/abc").status, 404);
}

// The JPEG's frame header with other dimensions: a small file that declares a huge picture.
std::string declaring(int width, int height) {
    std::string jpeg = testJpeg();
    // Walks the segments from offset 2, past the leading marker. The bound at + 9 < size keeps the
    // writes up to at + 8 inside the string.
    for (std::size_t at = 2; at + 9 < jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xC0 || marker == 0xC2) {
            // Height is written before width, each as two big-endian bytes; for example 8000 is
            // written as 0x1F then 0x40.
            jpeg[at + 5] = static_cast<char>(height >> 8), jpeg[at + 6] = static_cast<char>(height & 0xFF);
            jpeg[at + 7] = static_cast<char>(width >> 8), jpeg[at + 8] = static_cast<char>(width & 0xFF);
            return jpeg;
        }
        // Moves to the next segment by skipping the two marker bytes plus the big-endian length
        // stored at at + 2 and at + 3. That length counts its own two bytes but not the marker.
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
    }
    // Records a test failure but still returns the unchanged picture, so the caller's checks run
    // and fail visibly.
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

TEST_P(ProfileTest, PicturesDeclaringTooManyPixelsAreRefusedBeforeDecoding) {
    Installation ann = install();
    ann.registerEmail("ann@example.org", "Ann");
    const json tooLarge = {{"code", 1}, {"info", "The picture has more than 12 megapixels"}};
    // 4000x3001 is 12,004,000 pixels, just past twelve million, while 8000x8000 is far past it.
    for (const auto& [width, height] : {std::pair{8000, 8000}, {4000, 3001}, {9000, 100}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const auto picture = declaring(width, height);
        // The files stay under 2048 bytes, so the refusal must come from the dimensions declared
        // in the header rather than from the file's size.
        ASSERT_LT(picture.size(), 2048u);
        EXPECT_EQ(ann.uploadPicture(picture), tooLarge);
    }
    // None of the refused uploads stored anything, and a normal picture is still accepted
    // afterwards.
    EXPECT_EQ(ann.http().get("/Profiles/" + ann.userId()).status, 404);
    EXPECT_EQ(ann.uploadPicture(testJpeg()), (json{{"code", 0}}));
}

// Runs only against the sqlite engine; engineName names each instance.
INSTANTIATE_TEST_SUITE_P(Server, ProfileTest, ::testing::Values("sqlite"), engineName);

}  // namespace
}  // namespace kelpa::server::testing
