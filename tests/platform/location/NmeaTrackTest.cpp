/*
 * Checks the NMEA side of TrackReader, using text whose sentences each end in CRLF, built by
 * lines() and read(). RMC and GGA sentences of one instant merge into one fix: RMC supplies the
 * date and GGA the altitude, and a GGA takes its date from the last RMC. Sentences that carry no
 * fix are passed over quietly. Damaged sentences are dropped and counted in skippedSentences, and
 * the first is described with its line in firstSkipped. The result is an error only when no fix
 * remains. A local Fix of time and altitude, with its printer, makes failures readable.
 */
#include "TrackTestTimes.h"

#include "platform/location/TrackReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelpa::platform {
namespace {

using namespace std::chrono_literals;

// Every sentence gets a CRLF, and an empty string becomes a blank line.
std::string lines(std::initializer_list<const char*> sentences) {
    std::string text;
    for (const char* sentence : sentences) text += std::string(sentence) + "\r\n";
    return text;
}

TrackReadResult read(std::initializer_list<const char*> sentences) {
    return TrackReader::readString(lines(sentences));
}

// 4807.038,N is 48 degrees plus 7.038 minutes, and 7.038 / 60 = 0.1173, giving 48.1173.
// 01131.000,E gives 11 + 31/60 the same way. The altitude is the GGA field before M, 545.4. The
// time 123519 and the date 230394 give 12:35:19 on 23 March.
TEST(NmeaTrack, RmcAndGgaOfOneInstantBecomeOneFix) {
    auto result = read({
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
    });
    ASSERT_TRUE(result.ok()) << *result.error;
    ASSERT_EQ(result.fixes.size(), 1u);
    const auto& fix = result.fixes[0];
    EXPECT_NEAR(fix.latitude, 48.1173, 1e-9);
    EXPECT_NEAR(fix.longitude, 11.0 + 31.0 / 60.0, 1e-9);
    EXPECT_EQ(fix.altitude, 545.4);
    // A two-digit year is of this century.
    EXPECT_EQ(fix.time, utc(2094, 3, 23, 12, 35, 19));
}

// When and how high a fix is, readable in failures.
struct Fix {
    std::optional<std::chrono::system_clock::time_point> time;
    std::optional<double> altitude;
    bool operator==(const Fix&) const = default;
};

// Prints the time as milliseconds since the epoch, so gtest shows two differing instants as
// numbers. It names any missing part rather than printing a value.
std::ostream& operator<<(std::ostream& out, const Fix& fix) {
    out << "{";
    if (fix.time) {
        out << std::chrono::duration_cast<std::chrono::milliseconds>(fix.time->time_since_epoch()).count() << " ms";
    } else {
        out << "no time";
    }
    return out << ", " << (fix.altitude ? std::to_string(*fix.altitude) + " m" : "no altitude") << "}";
}

TEST(NmeaTrack, SentencesOfOneInstantAreOneFixWhateverTheTalker) {
    struct Case {
        const char* name;
        std::vector<const char*> sentences;
        std::vector<Fix> fixes;
    };
    // In the second case, "030129.00" and "030129.0" are the same time, so the GGA and RMC merge,
    // and the GGA altitude "00016" reads as 16. In the third, the GNGGA repeating 194050.00 joins
    // the first fix, and 194050.50 is a new instant. In the fourth, the RMC with status V and the
    // RMC with mode N give nothing, so 10:15:01 comes from the GGA with the earlier RMC's date.
    // The quality-0 GGA at 101502 adds nothing, which leaves that fix without altitude.
    const std::vector<Case> cases = {
        {"GPS and GLONASS GGA, then the combined RMC",
         {"$GPGGA,020935.000,4404.1351,N,12118.8556,W,1,08,0.9,1123.9,M,-19.6,M,,0000",
          "$GLGGA,020935.000,4404.1351,N,12118.8556,W,1,02,0.9,1123.9,M,-19.6,M,,0000",
          "$GNRMC,020935.000,A,4404.1351,N,12118.8556,W,0.04,359.11,050219,,,A",
          "$GPGGA,020936.000,4404.1351,N,12118.8557,W,1,08,0.9,1124.0,M,-19.6,M,,0000",
          "$GLGGA,020936.000,4404.1351,N,12118.8557,W,1,02,0.9,1124.0,M,-19.6,M,,0000",
          "$GNRMC,020936.000,A,4404.1351,N,12118.8557,W,0.04,359.11,050219,,,A"},
         // The first GGA has no date yet; the RMC of its instant gives one.
         {{utc(2019, 2, 5, 2, 9, 35), 1123.9}, {utc(2019, 2, 5, 2, 9, 36), 1124.0}}},
        {"one time written with different decimals",
         {"$GPGGA,030129.00,2638.1726,N,08011.3892,W,1,06,1.5,00016,M,-0028,M,,",
          "$GPRMC,030129.0,A,2638.1726,N,08011.3892,W,0.00,219.6,010413,,",
          "$GPRMC,030130,A,2638.1727,N,08011.3892,W,0.00,219.6,010413,,",
          "$GPGGA,030130.000,2638.1727,N,08011.3892,W,1,06,1.5,00017,M,-0028,M,,"},
         {{utc(2013, 4, 1, 3, 1, 29), 16.0}, {utc(2013, 4, 1, 3, 1, 30), 17.0}}},
        {"GGA only: one fix per instant, without times",
         {"$GPGGA,194050.00,4221.8237733,N,07101.9411707,W,1,00,3.3,10.835,M,-33.320,M,,",
          "$GNGGA,194050.00,4221.8237733,N,07101.9411707,W,1,00,3.3,10.835,M,-33.320,M,,",
          "$GPGGA,194050.50,4221.8237941,N,07101.9410746,W,1,00,3.3,10.526,M,-33.320,M,,"},
         {{std::nullopt, 10.835}, {std::nullopt, 10.526}}},
        {"a void RMC adds nothing to the GGA of its instant",
         {"$GPRMC,101500,A,5130.000,N,00007.500,W,0.0,0.0,050624,,,A",
          "$GPRMC,101501,V,5130.000,N,00007.500,W,0.0,0.0,050624,,,A",
          "$GPRMC,101501,A,5130.000,N,00007.500,W,0.0,0.0,050624,,,N",
          "$GPGGA,101501,5130.000,N,00007.500,W,1,05,1.2,20.5,M,,M,,",
          "$GPGGA,101502,5130.000,N,00007.500,W,0,00,,,M,,M,,",
          "$GPRMC,101502,A,5130.000,N,00007.500,W,0.0,0.0,050624,,,A"},
         {{utc(2024, 6, 5, 10, 15, 0), std::nullopt},
          {utc(2024, 6, 5, 10, 15, 1), 20.5},
          {utc(2024, 6, 5, 10, 15, 2), std::nullopt}}},
        {"the same time of day on the next day is another instant",
         {"$GPRMC,120000,A,5130.000,N,00007.500,W,0.0,0.0,050624,,,A",
          "$GPRMC,120000,A,5130.000,N,00007.500,W,0.0,0.0,060624,,,A"},
         {{utc(2024, 6, 5, 12, 0, 0), std::nullopt}, {utc(2024, 6, 6, 12, 0, 0), std::nullopt}}},
    };
    // The text is built as lines() builds it, because here the sentences come as a vector rather
    // than an initializer list.
    for (const auto& c : cases) {
        std::string text;
        for (const char* sentence : c.sentences) text += std::string(sentence) + "\r\n";
        auto result = TrackReader::readString(text);
        ASSERT_TRUE(result.ok()) << c.name << ": " << *result.error;
        // No case contains damage, so any sentence that goes unused must be passed over without
        // being counted.
        EXPECT_EQ(result.skippedSentences, 0) << c.name;
        std::vector<Fix> fixes;
        for (const auto& fix : result.fixes) fixes.push_back({fix.time, fix.altitude});
        EXPECT_EQ(fixes, c.fixes) << c.name;
    }
}

// The GGA at 101501.5 has an empty altitude field, so its altitude is nullopt. Quality 2 at 101502
// still counts as a fix. 00007.520,W is 7.52 minutes, so the longitude is -(7.52/60) degrees.
TEST(NmeaTrack, GgaTakesTheDateOfTheLastRmc) {
    auto result = read({
        // Before any RMC a GGA has no date, until the RMC of the same instant supplies it.
        "$GPGGA,101500,5130.000,N,00007.500,W,1,05,1.2,20.5,M,,M,,",
        "$GPRMC,101500,A,5130.000,N,00007.500,W,0.0,0.0,050624,,,A",
        "$GPGGA,101501.5,5130.010,N,00007.510,W,1,05,1.2,,M,,M,,",
        "$GPGGA,101502,5130.020,N,00007.520,W,2,05,1.2,21,M,,M,,",
    });
    ASSERT_TRUE(result.ok()) << *result.error;
    ASSERT_EQ(result.fixes.size(), 3u);
    EXPECT_EQ(result.fixes[0].time, utc(2024, 6, 5, 10, 15, 0));
    EXPECT_EQ(result.fixes[0].altitude, 20.5);
    EXPECT_EQ(result.fixes[1].time, utc(2024, 6, 5, 10, 15, 1, 500ms));
    EXPECT_EQ(result.fixes[1].altitude, std::nullopt);
    EXPECT_EQ(result.fixes[2].time, utc(2024, 6, 5, 10, 15, 2));
    // West of Greenwich is negative.
    EXPECT_NEAR(result.fixes[2].longitude, -(7.52 / 60.0), 1e-9);
}

// Without a date, a time of day cannot become an instant, so the fix has no time even though the
// sentence carries one.
TEST(NmeaTrack, GgaWithoutAnyRmcHasNoTime) {
    auto result = read({"$GPGGA,101500,5130.000,N,00007.500,W,1,05,1.2,20.5,M,46.9,M,,*6A"});
    ASSERT_TRUE(result.ok()) << *result.error;
    ASSERT_EQ(result.fixes.size(), 1u);
    EXPECT_EQ(result.fixes[0].time, std::nullopt);
}

// The RMC is at 23:59:59.50 on 31 December 2024. The GGA's 00:00:01 is earlier in the day than
// that, so it is placed on 1 January 2025. 3351.100,S is -(33 + 51.1/60) degrees.
TEST(NmeaTrack, GgaPastMidnightMovesToTheNextDay) {
    auto result = read({
        "$GNRMC,235959.50,A,3351.000,S,15112.600,E,0.0,0.0,311224,,,A*5A",
        "$GNGGA,000001.00,3351.100,S,15112.700,E,1,10,0.8,12.0,M,,M,,*4E",
    });
    ASSERT_TRUE(result.ok()) << *result.error;
    ASSERT_EQ(result.fixes.size(), 2u);
    EXPECT_EQ(result.fixes[0].time, utc(2024, 12, 31, 23, 59, 59, 500ms));
    EXPECT_EQ(result.fixes[1].time, utc(2025, 1, 1, 0, 0, 1));
    EXPECT_NEAR(result.fixes[1].latitude, -(33.0 + 51.1 / 60.0), 1e-9);
}

// GSV and PGRME carry no position. The void RMC and the quality-0 GGA have empty position fields.
// The AIS line starts with '!'. The RMC with mode N is no fix, and the blank line holds nothing.
// None of these counts as damage, which leaves the single fix at 10:15:04.
TEST(NmeaTrack, SkipsSentencesWithoutAFix) {
    auto result = read({
        "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74",
        "$PGRME,15.0,M,45.0,M,25.0,M*1C",
        "$GPRMC,101501,V,,,,,,,050624,,,N*52",
        "$GPGGA,101502,,,,,0,00,,,M,,M,,*61",
        "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0",
        "$GPRMC,101503,A,5130.000,N,00007.500,W,0.0,0.0,050624,,,N",
        "",
        "$GPRMC,101504,A,5130.000,N,00007.500,W,0.0,0.0,050624,,,A",
    });
    ASSERT_TRUE(result.ok()) << *result.error;
    ASSERT_EQ(result.fixes.size(), 1u);
    EXPECT_EQ(result.fixes[0].time, utc(2024, 6, 5, 10, 15, 4));
    EXPECT_EQ(result.skippedSentences, 0);
}

TEST(NmeaTrack, DropsADamagedSentenceAndReadsTheRest) {
    struct Case {
        const char* sentence;
        std::string why;  // of the first skipped sentence, on line 2
        size_t fixes = 2;
    };
    // The failures in turn: a wrong checksum; a checksum of one digit, none or a non-hex one; 60
    // minutes of latitude; X for a hemisphere; 91 degrees of latitude; 181 degrees of longitude;
    // an empty hemisphere; "5x5" for altitude; 60 minutes in the time 126019; 30 February in the
    // date 300223; too few RMC fields; text before the '$'; raw bytes.
    for (const auto& c : {
             Case{"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B",
                  "line 2: checksum mismatch (computed 6A, sentence says 6B)"},
             Case{"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6", "line 2: bad checksum"},
             Case{"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*", "line 2: bad checksum"},
             Case{"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6G", "line 2: bad checksum"},
             Case{"$GPRMC,123519,A,4860.000,N,01131.000,E,,,230394,,", "line 2: bad latitude"},
             Case{"$GPRMC,123519,A,48x7.038,N,01131.000,E,,,230394,,", "line 2: bad latitude"},
             Case{"$GPRMC,123519,A,4807.038,X,01131.000,E,,,230394,,", "line 2: bad latitude"},
             Case{"$GPRMC,123519,A,9100.000,N,01131.000,E,,,230394,,", "line 2: latitude out of range"},
             Case{"$GPGGA,123519,4807.038,N,18100.000,W,1,08,0.9,545.4,M,,M,,", "line 2: longitude out of range"},
             Case{"$GPGGA,123519,4807.038,N,01131.000,,1,08,0.9,545.4,M,,M,,", "line 2: bad longitude"},
             Case{"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,5x5,M,,M,,", "line 2: bad altitude"},
             Case{"$GPRMC,126019,A,4807.038,N,01131.000,E,,,230394,,", "line 2: bad time"},
             Case{"$GPRMC,123519,A,4807.038,N,01131.000,E,,,300223,,", "line 2: bad date"},
             Case{"$GPRMC,123519,A,4807.038,N,01131.000,E", "line 2: RMC sentence too short"},
             Case{"12:00:01 $GPRMC,123519,A", "line 2: not an NMEA sentence"},
             Case{"\x01\x7f\xfe\xff", "line 2: not an NMEA sentence"},
             // A sentence cut off and run into the next: the next one is still read.
             Case{"$GPGGA,123519$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
                  "line 2: sentence cut off by the next one", 3},
         }) {
        auto result = TrackReader::readString(lines({
            "$GPRMC,123518,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B",
            c.sentence,
            "$GPRMC,123520,A,4807.040,N,01131.000,E,022.4,084.4,230394,003.1,W*6F",
        }));
        // ok() still holds, since fixes remain after the drop.
        ASSERT_TRUE(result.ok()) << c.sentence << ": " << *result.error;
        EXPECT_EQ(result.skippedSentences, 1) << c.sentence;
        EXPECT_EQ(result.firstSkipped, c.why) << c.sentence;
        ASSERT_EQ(result.fixes.size(), c.fixes) << c.sentence;
        EXPECT_EQ(result.fixes.back().time, utc(2094, 3, 23, 12, 35, 20)) << c.sentence;
    }
}

TEST(NmeaTrack, CountsEveryDamagedSentenceAndNamesTheFirst) {
    auto result = read({
        "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*75",
        "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24",
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a",
        "$GPRMC,123520,A,4807.040,N,01131.000,E,022.4,084.4,230394,003.1,W*6",
        "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*25",
    });
    ASSERT_TRUE(result.ok()) << *result.error;
    // Lower-case checksum digits are as good as upper-case ones; AIS is no damage unless
    // its checksum is wrong.
    ASSERT_EQ(result.fixes.size(), 1u);
    EXPECT_EQ(result.fixes[0].time, utc(2094, 3, 23, 12, 35, 19));
    EXPECT_EQ(result.skippedSentences, 3);
    EXPECT_EQ(result.firstSkipped, "line 1: checksum mismatch (computed 74, sentence says 75)");
}

// error is set only when no fix survives. So a log whose sentences are all damaged, like the
// second here with a wrong checksum and a GGA cut short, gives the same message as a log with no
// fix sentences at all.
TEST(NmeaTrack, ALogWithoutFixesHasNothingToReplay) {
    EXPECT_EQ(read({"$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74"}).error,
              "no positions in track");
    // Nor has one whose every sentence is damaged.
    EXPECT_EQ(read({"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*00", "$GPGGA,12"}).error,
              "no positions in track");
}

}  // namespace
}  // namespace kelpa::platform
