// The limits file's rules and refusals, and the level of a value against a
// channel's limits at and around each of them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "calibration/limits_file.h"
#include "core/limits.h"
#include "test_files.h"

namespace pindaro {
namespace {

struct LevelCase {
  double value;
  LimitLevel level;
};

// A value equal to a limit is inside it; each side stands alone.
TEST(Limits, TheLevelOfAValueAtAndAroundEachLimit) {
  const ChannelLimits all{.redLow = -10, .yellowLow = -5, .yellowHigh = 5, .redHigh = 10};
  for (const LevelCase& c : {LevelCase{-10.5, LimitLevel::RedLow},
                             {-10, LimitLevel::YellowLow},
                             {-5.001, LimitLevel::YellowLow},
                             {-5, LimitLevel::Ok},
                             {0, LimitLevel::Ok},
                             {5, LimitLevel::Ok},
                             {5.001, LimitLevel::YellowHigh},
                             {10, LimitLevel::YellowHigh},
                             {10.5, LimitLevel::RedHigh},
                             {-1e300, LimitLevel::RedLow}}) {
    EXPECT_EQ(all.Level(c.value), c.level) << c.value;
  }
  const ChannelLimits highOnly{.yellowHigh = 40};
  EXPECT_EQ(highOnly.Level(-1e9), LimitLevel::Ok);
  EXPECT_EQ(highOnly.Level(40.5), LimitLevel::YellowHigh);
  const ChannelLimits redOnly{.redLow = 3.1, .redHigh = 3.3};
  EXPECT_EQ(redOnly.Level(3.0), LimitLevel::RedLow);
  EXPECT_EQ(redOnly.Level(3.2), LimitLevel::Ok);
  EXPECT_EQ(redOnly.Level(3.4), LimitLevel::RedHigh);
  // Equal limits leave one value inside.
  const ChannelLimits point{.redLow = 1, .yellowLow = 1, .yellowHigh = 1, .redHigh = 1};
  EXPECT_EQ(point.Level(1), LimitLevel::Ok);
  EXPECT_EQ(point.Level(std::nextafter(1.0, 0.0)), LimitLevel::RedLow);
  EXPECT_EQ(LevelName(LimitLevel::YellowHigh), "yellow-high");
}

// The marks a shown value carries must tell every level apart without colour,
// and the tool tip names only the limits the file gave.
TEST(Limits, MarkersAndNotesTellTheLevelsApartWithoutColour) {
  const LimitLevel levels[] = {LimitLevel::Ok, LimitLevel::YellowLow, LimitLevel::YellowHigh, LimitLevel::RedLow,
                               LimitLevel::RedHigh};
  for (LimitLevel a : levels) {
    for (LimitLevel b : levels) {
      if (a != b) {
        EXPECT_NE(LevelMarker(a), LevelMarker(b));
      }
    }
  }
  EXPECT_EQ(LevelMarker(LimitLevel::Ok), "");
  EXPECT_EQ(LevelNote(LimitLevel::RedHigh, ChannelLimits{.yellowLow = -0.5, .redHigh = 1e3}),
            "red-high (limits: yellow-low -0.5, red-high 1000)");
  EXPECT_EQ(LimitsText(ChannelLimits{}), "none");
}

// A channel's value reads the same wherever it is printed: the decimals its
// conversion keeps, a RUDAK value with its single's digits, and a value
// reckoned from one (a meter's end) without the noise of the reckoning.
TEST(Limits, AChannelValueIsPrintedWithTheDecimalsItsConversionKeeps) {
  const struct {
    LimitSource source;
    double value;
    const char* text;
  } cases[] = {
      {LimitSource::A, static_cast<double>(20.063F), "20.063"},
      {LimitSource::B, static_cast<double>(-0.001F), "-0.001"},
      {LimitSource::A, -225.26930389404353, "-225.269"},
      {LimitSource::B, 353.2063003540039, "353.206"},
      {LimitSource::A, static_cast<double>(123456.789F), "123456.8"},
      {LimitSource::A, 1000, "1000"},
      {LimitSource::Wod, 12.3456, "12.3456"},
      {LimitSource::Wod, 1.0 / 3.0, "0.3333"},
      {LimitSource::Wod, -1e13 / 3.0, "-3333333333333.33"},
  };
  for (const auto& c : cases) EXPECT_EQ(ChannelValueText(c.source, c.value), c.text) << c.value;
}

// The example shipped beside the program must be a file the program reads.
TEST(LimitsFile, TheShippedExampleIsRead) {
  const auto read = ReadLimitsFile(PINDARO_BIN_DIR "/limits.example.csv");
  ASSERT_TRUE(std::holds_alternative<LimitsTable>(read)) << std::get<LimitsError>(read).Text("limits.example.csv");
  EXPECT_EQ(std::get<LimitsTable>(read).size(), 4);
}

TEST(LimitsFile, AFileWithHeadingCommentsQuotesAndBlanksIsRead) {
  const auto parsed = ParseLimits(
      "Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh\r\n"
      "# the bus\r\n"
      "\r\n"
      "WOD,28,-40,-20,45,60\r\n"
      "A,5,\"3.1\",,,3.5\r\n"
      "b,41,,,,1e3\n"
      "A,6,2,2,2,2\n"  // equal limits leave one value inside
      "  WOD , 0 , , , 7 , \r");
  ASSERT_TRUE(std::holds_alternative<LimitsTable>(parsed)) << std::get<LimitsError>(parsed).Text("limits.csv");
  const LimitsTable& t = std::get<LimitsTable>(parsed);
  EXPECT_EQ(t.size(), 5);
  EXPECT_EQ(*t.Find(LimitSource::A, 6)->yellowHigh, 2);
  const ChannelLimits* bus = t.Find(LimitSource::Wod, 28);
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(*bus->redLow, -40);
  EXPECT_EQ(*bus->redHigh, 60);
  const ChannelLimits* a5 = t.Find(LimitSource::A, 5);
  ASSERT_NE(a5, nullptr);
  EXPECT_EQ(*a5->redLow, 3.1);
  EXPECT_FALSE(a5->yellowLow || a5->yellowHigh);
  EXPECT_EQ(*t.Find(LimitSource::B, 41)->redHigh, 1000);
  EXPECT_EQ(*t.Find(LimitSource::Wod, 0)->yellowHigh, 7);
  EXPECT_EQ(t.Find(LimitSource::Wod, 27), nullptr);
  EXPECT_EQ(t.Find(LimitSource::A, 63), nullptr);
}

struct BadCase {
  const char* text;
  const char* message;
};

TEST(LimitsFile, EachFaultIsNamedWithItsLine) {
  const BadCase cases[] = {
      {"X,1,,,,\n", "limits.csv, line 1: source \"X\" is none of WOD, A and B"},
      {"# c\nWOD,101,,,,\n", "limits.csv, line 2: channel \"101\" is not a channel of WOD (0 to 100)"},
      {"A,63,,,,\n", "limits.csv, line 1: channel \"63\" is not a channel of A (0 to 62)"},
      {"B,-1,,,,\n", "limits.csv, line 1: channel \"-1\" is not a channel of B (0 to 41)"},
      {"A,5,1,x,,\n", "limits.csv, line 1: YellowLow \"x\" is not a number"},
      {"A,5,,,,0x10\n", "limits.csv, line 1: RedHigh \"0x10\" is not a number"},
      {"A,5,5,3,,\n", "limits.csv, line 1: the limits are out of order (RedLow 5 is above YellowLow 3)"},
      {"A,5,1,,9,8\n", "limits.csv, line 1: the limits are out of order (YellowHigh 9 is above RedHigh 8)"},
      {"A,5,9,,,8\n", "limits.csv, line 1: the limits are out of order (RedLow 9 is above RedHigh 8)"},
      // Every line end and every blank or comment line counts.
      {"\r\n# c\r\n\r\nX,1,,,,\r\n", "limits.csv, line 4: source \"X\" is none of WOD, A and B"},
      {"A,1,,,,\r\rA,2,,,,\rX,1,,,,\n", "limits.csv, line 4: source \"X\" is none of WOD, A and B"},
      {"A,1,,,,\n\n \n\tX,1,,,,\n", "limits.csv, line 4: source \"X\" is none of WOD, A and B"},
      {"A,5,,,,\nA,5,1,,,\n", "limits.csv, line 2: channel A:5 is given limits a second time"},
      {"A,5,1,2\n",
       "limits.csv, line 1: the line holds 4 fields, not the six of "
       "Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh"},
      {"A,5,1,2,3,4,5\n",
       "limits.csv, line 1: the line holds 7 fields, not the six of "
       "Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh"},
      {"A,5,\"1,2,3,4\n", "limits.csv, line 1: a quote is left open"},
      // A heading is the first line only.
      {"A,1,,,,\nSource,Channel,RedLow,YellowLow,YellowHigh,RedHigh\n",
       "limits.csv, line 2: source \"Source\" is none of WOD, A and B"},
  };
  for (const BadCase& c : cases) {
    const auto parsed = ParseLimits(c.text);
    ASSERT_TRUE(std::holds_alternative<LimitsError>(parsed)) << c.text;
    EXPECT_EQ(std::get<LimitsError>(parsed).Text("limits.csv"), c.message) << c.text;
  }
}

// A spreadsheet's "CSV UTF-8" begins with a byte order mark; a heading or a
// first channel after it reads as without it.
TEST(LimitsFile, AByteOrderMarkIsNoPartOfTheFirstLine) {
  for (const char* text : {"\xEF\xBB\xBFSource,Channel,RedLow,YellowLow,YellowHigh,RedHigh\r\nA,5,3.1,,,3.5\r\n",
                           "\xEF\xBB\xBF" "A,5,3.1,,,3.5\n"}) {
    const auto parsed = ParseLimits(text);
    ASSERT_TRUE(std::holds_alternative<LimitsTable>(parsed)) << std::get<LimitsError>(parsed).Text("limits.csv");
    EXPECT_EQ(*std::get<LimitsTable>(parsed).Find(LimitSource::A, 5)->redHigh, 3.5);
  }
  // Only at the start.
  const auto inside = ParseLimits("A,4,,,,\n\xEF\xBB\xBF" "A,5,3.1,,,3.5\n");
  ASSERT_TRUE(std::holds_alternative<LimitsError>(inside));
  EXPECT_EQ(std::get<LimitsError>(inside).line, 2);
}

using LimitsFileTest = testing::TempDirTest;

TEST_F(LimitsFileTest, AMissingFileIsNoLimitsAndAFolderIsRefused) {
  const auto missing = ReadLimitsFile((dir_ / "limits.csv").string());
  ASSERT_TRUE(std::holds_alternative<LimitsTable>(missing));
  EXPECT_TRUE(std::get<LimitsTable>(missing).empty());
  const auto folder = ReadLimitsFile(dir_.string());
  ASSERT_TRUE(std::holds_alternative<LimitsError>(folder));
  EXPECT_EQ(std::get<LimitsError>(folder).line, 0);
}

}  // namespace
}  // namespace pindaro
