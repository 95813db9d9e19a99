// Every track in the real-world folder, read as a person reading the file by hand would:
// how many fixes, the first and the last, and how many damaged NMEA sentences were dropped.
#include "RealData.h"
#include "TrackTestTimes.h"

#include "platform/location/TrackReader.h"

#include <gtest/gtest.h>

#include <set>

namespace kelpa::platform {
namespace {

using namespace std::chrono_literals;
using Time = std::optional<std::chrono::system_clock::time_point>;

struct Point {
    double latitude;
    double longitude;
    Time time;
};

struct Track {
    const char* file;
    size_t fixes;
    int skipped;
    Point first;
    Point last;
};

const std::vector<Track> kTracks = {
    // Amid AIS sentences; RMC only.
    {"nmea/ait250.nmea", 34, 0, {52.699969167, 5.292754167, utc(2009, 8, 1, 19, 49, 7)},
     {52.699968667, 5.292758167, utc(2009, 8, 1, 19, 49, 40)}},
    // South and east; each instant a GGA before its RMC.
    {"nmea/bu353s4.nmea", 25, 0, {-37.784788333, 175.314896667, utc(2014, 12, 31, 3, 7, 19)},
     {-37.784795000, 175.314901667, utc(2014, 12, 31, 3, 7, 43)}},
    // One GSV with a wrong checksum.
    {"nmea/com-1289.nmea", 14, 1, {48.106218333, -1.643695000, utc(2007, 10, 12, 14, 37, 48, 770ms)},
     {48.106220000, -1.643693333, utc(2007, 10, 12, 14, 38, 1, 770ms)}},
    // One GSV whose checksum is cut short ("*7").
    {"nmea/garmin48.nmea", 7, 1, {-45.457633333, 167.152750000, utc(2001, 6, 6, 22, 53, 8)},
     {-45.457633333, 167.152750000, utc(2001, 6, 6, 22, 53, 34)}},
    {"nmea/haicom-305N.nmea", 68, 0, {-27.210866667, 153.052328333, utc(2007, 4, 8, 9, 53, 4, 802ms)},
     {-27.210673333, 153.052000000, utc(2007, 4, 8, 9, 54, 15, 787ms)}},
    // GGA only: times of day without a date, so no times.
    {"nmea/hemi.nmea", 21, 0, {42.363729555, -71.032352845, std::nullopt},
     {42.363725870, -71.032396678, std::nullopt}},
    // The time steps back once; the fixes stay in file order.
    {"nmea/humminbird-M37.nmea", 25, 0, {44.435216667, -71.675993333, utc(2006, 9, 16, 19, 41, 1)},
     {44.435365000, -71.674941667, utc(2006, 9, 16, 19, 41, 19)}},
    {"nmea/iTrek.nmea", 35, 0, {35.331746667, 136.671051667, utc(2005, 7, 27, 4, 58, 49)},
     {35.331663333, 136.671055000, utc(2005, 7, 27, 4, 59, 23)}},
    {"nmea/jl-micro-jlt.nmea", 8, 0, {-34.908203333, 138.596028333, utc(2021, 8, 12, 1, 22, 38)},
     {-34.908203333, 138.596028333, utc(2021, 8, 12, 1, 22, 45)}},
    // Lower-case checksum digits; 21 fixes between the void RMCs.
    {"nmea/magellan-ec10.nmea", 21, 0, {44.092600000, -121.306633333, utc(2005, 6, 9, 20, 52, 6)},
     {44.092600000, -121.306633333, utc(2005, 6, 9, 20, 52, 46)}},
    {"nmea/meinberg-gps164.nmea", 70, 0, {47.703500000, 12.012500000, utc(2023, 12, 18, 22, 9, 52)},
     {47.703500000, 12.012666667, utc(2023, 12, 18, 22, 11, 21)}},
    {"nmea/mr-350p.nmea", 14, 0, {47.744961667, -122.112128333, std::nullopt},
     {47.744973333, -122.112156667, std::nullopt}},
    {"nmea/nokia-ld-4w.nmea", 19, 0, {65.050401667, 25.472711667, utc(2009, 12, 5, 8, 3, 15)},
     {65.050326667, 25.472580000, utc(2009, 12, 5, 8, 3, 33)}},
    {"nmea/quectel-l76k-nmea.nmea", 151, 0, {47.661981667, -122.326393667, utc(2026, 8, 5, 5, 52, 34)},
     {47.661978333, -122.326392167, utc(2026, 8, 5, 5, 53, 4)}},
    // Each instant as $GPGGA, $GLGGA and $GNRMC.
    {"nmea/sirfstarv-nmea.nmea", 59, 0, {44.068918333, -121.314260000, utc(2019, 2, 5, 2, 9, 35)},
     {44.068926667, -121.314258333, utc(2019, 2, 5, 2, 10, 33)}},
    {"nmea/telit-he910.nmea", 187, 0, {50.840203333, 4.347110000, utc(2019, 3, 12, 10, 51, 53, 710ms)},
     {50.840210000, 4.347046667, utc(2019, 3, 12, 10, 54, 59, 408ms)}},
    // A GGA cut off and run into a GLL; GGA "030129.00" and RMC "030129.0" are one instant.
    {"nmea/triton400.nmea", 4, 1, {26.636210000, -80.189820000, utc(2013, 4, 1, 3, 1, 29)},
     {26.636255000, -80.189838333, utc(2013, 4, 1, 3, 1, 33)}},
    {"nmea/ublox-f9p-hpnmea.nmea", 9, 0, {44.068843373, -121.314077962, utc(2021, 12, 23, 1, 45, 0)},
     {44.068843393, -121.314079523, utc(2021, 12, 23, 1, 45, 8)}},
    {"nmea/ublox-zed-f9p-nmea.nmea", 29, 0, {-45.877567167, 170.500111333, utc(2019, 4, 12, 0, 39, 56)},
     {-45.877565500, 170.500111667, utc(2019, 4, 12, 0, 40, 24)}},

    {"gpx/georust-caltopo-export.gpx", 6, 0, {36.44834803417325, -118.17100617103279, utc(2019, 8, 12, 23, 45, 0)},
     {36.49673483334482, -118.33698051050305, utc(2019, 8, 13, 21, 46, 0)}},
    // A route only.
    {"gpx/georust-ecology-trail-and-lovers-lane-loop.gpx", 139, 0, {37.79804, -122.45744, std::nullopt},
     {37.79804, -122.45744, std::nullopt}},
    {"gpx/georust-gpsies_example.gpx", 41, 0, {48.5608462, 13.4414291, utc(2010, 1, 1, 0, 0, 0)},
     {48.5608746, 13.4414291, utc(2010, 1, 1, 0, 41, 59)}},
    // Track points over the two waypoints.
    {"gpx/georust-mousehole_to_paul.gpx", 111, 0, {50.0834833, -5.5390722, std::nullopt},
     {50.0898092, -5.5461863, std::nullopt}},
    {"gpx/georust-outdooractive-export.gpx", 9, 0, {-3.173433, 37.238621, std::nullopt},
     {-3.2195, 37.341486, std::nullopt}},
    {"gpx/georust-strava_route_example.gpx", 113, 0, {47.61881, -122.33706, std::nullopt},
     {47.62445, -122.33731, std::nullopt}},
    {"gpx/georust-viking_with_route_extensions.gpx", 5, 0, {40.71631157206666, -74.01103529632569, std::nullopt},
     {40.71149730912246, -74.01047739685059, std::nullopt}},
    // Every point has an empty <ele/>.
    {"gpx/georust-wahoo_example.gpx", 3, 0, {45.45435, -121.933136, utc(2022, 4, 24, 20, 54, 33)},
     {45.45435, -121.933136, utc(2022, 4, 24, 20, 54, 35)}},
    {"gpx/georust-wikipedia_example.gpx", 3, 0, {47.644548, -122.326897, utc(2009, 10, 17, 18, 37, 26)},
     {47.644548, -122.326897, utc(2009, 10, 17, 18, 37, 34)}},
    // GPX 1.0 with a single waypoint.
    {"gpx/gpsbabel-GC7FA4.gpx", 1, 0, {46.1333333333333, -73.0, utc(2002, 8, 15, 7, 0, 0)},
     {46.1333333333333, -73.0, utc(2002, 8, 15, 7, 0, 0)}},
    {"gpx/gpsbabel-basecamp.gpx", 2, 0, {39.97386971488595, -105.46585036441684, std::nullopt},
     {40.00396728515625, -105.49896240234375, std::nullopt}},
    // Tracks, routes and waypoints: the tracks.
    {"gpx/gpsbabel-expertgps.gpx", 64, 0, {30.062183, -91.61035, utc(2002, 5, 25, 17, 6, 21)},
     {30.047133, -91.599667, utc(2002, 5, 25, 19, 5, 57)}},
    // Times without a zone (UTC); the last points have none.
    {"gpx/gpsbabel-fitwrite-track.gpx", 64, 0, {30.062183, -91.61035, utc(2002, 5, 25, 17, 6, 21, 250ms)},
     {30.047133, -91.599667, std::nullopt}},
    {"gpx/gpsbabel-garminconnect.gpx", 68, 0, {40.18894976936281, -105.17836097627878, utc(2023, 1, 16, 18, 2, 26)},
     {40.20309749990702, -105.17800725996494, utc(2023, 1, 16, 18, 7, 24)}},
    // GPX 1.0; the receiver's times are all of 1901, seven decimals of a second.
    {"gpx/gpxpy-Mojstrovka.gpx", 184, 0, {46.434981, 13.748273, utc(1901, 12, 13, 20, 45, 52, 207343700ns)},
     {46.435231, 13.748253, utc(1901, 12, 13, 20, 45, 52, 207343700ns)}},
    {"gpx/gpxpy-around-visnjan-with-car.gpx", 104, 0, {45.273518851, 13.7142099626, utc(2020, 12, 18, 6, 15, 50)},
     {45.2733349521, 13.7139970623, utc(2020, 12, 18, 6, 24, 24)}},
    {"gpx/gpxpy-gpx-with-node-with-comments.gpx", 1, 0, {51.519402, -0.134462, utc(2014, 5, 6, 12, 29, 33)},
     {51.519402, -0.134462, utc(2014, 5, 6, 12, 29, 33)}},
    // Times at +01:00.
    {"gpx/gpxpy-track-with-less-sec-time.gpx", 2, 0, {57.011456, 9.992872, utc(2015, 12, 11, 14, 43, 13)},
     {57.01147, 9.992874, utc(2015, 12, 11, 14, 43, 13, 994ms)}},
};

void expectPoint(const TrackFix& fix, const Point& point, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_NEAR(fix.latitude, point.latitude, 1e-7);
    EXPECT_NEAR(fix.longitude, point.longitude, 1e-7);
    EXPECT_EQ(fix.time, point.time);
}

// One file; a failed assertion ends the check of this file only.
void expectTrack(const Track& track) {
    SCOPED_TRACE(track.file);
    const auto result = TrackReader::readFile(testing::realDataFolder() / track.file);
    ASSERT_TRUE(result.ok()) << *result.error;
    EXPECT_EQ(result.skippedSentences, track.skipped) << result.firstSkipped.value_or("");
    ASSERT_EQ(result.fixes.size(), track.fixes);
    expectPoint(result.fixes.front(), track.first, "first fix");
    expectPoint(result.fixes.back(), track.last, "last fix");
}

TEST(RealTrackFiles, ReadAsTheyWereWritten) {
    KELPA_SKIP_WITHOUT_REAL_DATA();
    for (const auto& track : kTracks) expectTrack(track);
}

TEST(RealTrackFiles, EveryFileHasItsRow) {
    KELPA_SKIP_WITHOUT_REAL_DATA();
    std::set<std::string> rows;
    for (const auto& track : kTracks) rows.insert(track.file);
    for (const char* folder : {"nmea", "gpx"}) {
        const auto files = testing::realDataFiles(folder);
        EXPECT_FALSE(files.empty()) << "no files in " << (testing::realDataFolder() / folder);
        for (const auto& file : files) EXPECT_TRUE(rows.contains(file)) << file << " has no row in kTracks";
    }
}

}  // namespace
}  // namespace kelpa::platform
