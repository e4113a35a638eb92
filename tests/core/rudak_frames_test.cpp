/*
 * Tests the RUDAK frame helpers against stores built by Loaded. Loaded appends each payload and
 * its source side by side, so index k of gRecords pairs with index k of gRecordSource. The tests
 * cover clamping a scroll position into the frame count, the one-based position label, and picking
 * a decoder unit from a frame's source. They also cover the frame time in payload bytes 2 to 5 and
 * the hex dump of a frame. The state overloads of ShowFrameTime and ShowRawRecord read the frame
 * at cursor.gCurrentRecord.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tlm/rudak_frames.h"

namespace pindaro {
namespace {

// A load of RUDAK frames, as the capture reader leaves the store.
SharedState Loaded(const std::vector<std::pair<std::string, ByteString>>& frames) {
  SharedState s;
  for (const auto& [source, payload] : frames) {
    s.loaded.gRecords.Append(payload);
    s.loaded.gRecordSource.Append(source);
  }
  s.loaded.gDataLoaded = true;
  return s;
}

TEST(RudakFrameMoves, ScrollPositionIsHeldInsideTheFrames) {
  struct Case {
    std::int32_t position, count, expected;
  };
  // A position past the last frame lands on it: 20 or 32767 of 20 give 19. With one frame any
  // position gives 0, and with no frames the target is 0, not -1.
  const Case cases[] = {
      {0, 20, 0}, {3, 20, 3}, {19, 20, 19}, {20, 20, 19}, {32767, 20, 19}, {0, 1, 0}, {4, 1, 0}, {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScrollTarget(c.position, c.count), c.expected) << c.position << " of " << c.count;
  }
}

TEST(RudakFrameMoves, PositionTextIsOneBased) {
  EXPECT_EQ(FramePositionText(0), "1");
  EXPECT_EQ(FramePositionText(10), "11");
  EXPECT_EQ(FramePositionText(9999), "10000");
  // -1 means no frame is on show, so it prints a dash rather than "0".
  EXPECT_EQ(FramePositionText(-1), "-");
}

TEST(RudakFrameSource, OnlyTheExactCallsOfAKeptFrameSelectADecoder) {
  // Only exact calls select a unit: lower case, a trailing space, a shortened call and an empty
  // source select none.
  SharedState s = Loaded({{"RUDAKA", {3, 0xF0}},
                          {"RUDAKB", {3, 0xF0}},
                          {"rudaka", {3, 0xF0}},
                          {"RUDAKA ", {3, 0xF0}},
                          {"RUDAK", {3, 0xF0}},
                          {"", {3, 0xF0}}});
  s.loaded.gRecordSource.Append("RUDAKA");  // a slot beyond the count, left by an earlier load
  struct Case {
    std::int64_t index;
    std::optional<RudakUnit> expected;
  };
  const Case cases[] = {
      {0, RudakUnit::A}, {1, RudakUnit::B}, {2, std::nullopt}, {3, std::nullopt},
      {4, std::nullopt}, {5, std::nullopt}, {6, std::nullopt}, {-1, std::nullopt},
  };
  // Index 6 has a source but no record, so it selects nothing.
  for (const Case& c : cases) EXPECT_EQ(FrameUnit(s.loaded, c.index), c.expected) << "index " << c.index;

  // Records the sources do not cover.
  for (int k = 0; k < 3; ++k) s.loaded.gRecords.Append(ByteString{3, 0xF0});
  // The count is now 9 but sources stop at index 6, so index 7 reads as an empty source and index
  // 8 has no unit.
  EXPECT_EQ(FrameSource(s.loaded, 7), "");
  EXPECT_EQ(FrameUnit(s.loaded, 8), std::nullopt);
}

TEST(RudakFrameTime, TimeBytesAreSignedLittleEndianSeconds) {
  struct Case {
    ByteString payload;
    std::optional<std::int32_t> seconds;
    std::string text;
  };
  // The seconds are bytes 2 to 5, low byte first, read as signed. For example, 00 10 00 01 is
  // 0x01001000 = 16781312. Bytes past the sixth are ignored, and fewer than six give no time and a
  // dash. Exactly midnight prints the date alone.
  const Case cases[] = {
      {{3, 0xF0, 0x00, 0x00, 0x00, 0x00}, 0, "1/1/1970"},
      {{3, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF}, -1, "12/31/1969 23:59:59"},
      {{3, 0xF0, 0x00, 0x10, 0x00, 0x01, 5, 0, 10}, 16781312, "7/14/1970 5:28:32"},
      {{3, 0xF0, 0x00, 0x00, 0x00, 0x80}, INT32_MIN, "12/13/1901 20:45:52"},
      {{3, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F}, INT32_MAX, "1/19/2038 3:14:07"},
      {{3, 0xF0, 0x80, 0x51, 0x01, 0x00, 1}, 86400, "1/2/1970"},
      {{3, 0xF0, 1, 2, 3}, std::nullopt, "-"},
      {{3, 0xF0}, std::nullopt, "-"},
      {{}, std::nullopt, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameSeconds(c.payload), c.seconds) << c.text;
    const FrameTime t = ShowFrameTime(c.payload, "M/d/yyyy", "H:mm:ss");
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.date.has_value(), c.seconds.has_value()) << c.text;
  }
}

TEST(RudakFrameTime, AShortPayloadReadsNothingBeyondItsEnd) {
  const ByteString bytes = {3, 0xF0, 0x10, 0x20, 0x30, 0x40};
  // The view stops before the sixth byte, which is still in memory; reading it would produce a
  // time where none should be.
  const ByteView five = ByteView(bytes).first(5);
  EXPECT_EQ(FrameSeconds(five), std::nullopt);
  EXPECT_EQ(ShowFrameTime(five, "M/d/yyyy", "H:mm:ss").text, "-");
}

TEST(RudakFrameTime, TheFrameOnShowSetsTheStartTimeWhenItHasATime) {
  const double earlier = 40000.5;
  struct Case {
    std::int32_t current;
    std::string text;
    double startTime;
  };
  // 25570.0 is 86400 seconds as a date value, one day past 1/1/1970 on the scale whose 0.0 is
  // 12/30/1899. Frames without a time leave the earlier start time untouched.
  const Case cases[] = {
      {0, "1/2/1970", 25570.0},  // 86400 seconds
      {1, "-", earlier},         // only 5 bytes
      {2, "-", earlier},         // no frame at or beyond the count
      {-1, "-", earlier},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, so a start time set by one case cannot carry into the next.
    SharedState s = Loaded({{"RUDAKA", {3, 0xF0, 0x80, 0x51, 0x01, 0x00}}, {"RUDAKB", {3, 0xF0, 1, 2, 3}}});
    s.loaded.gStartTime = earlier;
    s.cursor.gCurrentRecord = c.current;
    EXPECT_EQ(ShowFrameTime(s, "M/d/yyyy", "H:mm:ss").text, c.text) << "index " << c.current;
    EXPECT_DOUBLE_EQ(s.loaded.gStartTime, c.startTime) << "index " << c.current;
  }
}

// Builds n bytes: the 3, F0 header, then 00, 01, 02 and so on. The resize trims the result when n
// is below 2.
ByteString Counting(std::size_t n) {
  ByteString b = {3, 0xF0};
  for (std::uint8_t v = 0; b.size() < n; ++v) b.push_back(v);
  b.resize(n);
  return b;
}

TEST(RudakRawRecord, TwentyFiveItemsToALineEachFollowedByAComma) {
  const std::string head = "Telemetry Record #1  From: RUDAKA\r\n\r\n";
  // Every byte, the 25th included, is two upper-case hex digits and a comma; CRLF follows only a
  // full line of 25.
  const std::string line25 = "03,F0,00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,10,11,12,13,14,15,16,\r\n";
  struct Case {
    ByteString payload;
    std::string dump;  // after the heading
  };
  // No bytes give the heading alone, and a 26th byte starts a line that has no CRLF after it.
  const Case cases[] = {
      // clang-format off
      {{}, ""},
      {{0x03}, "03,"},
      {Counting(25), line25},
      {[] { auto b = Counting(25); b.push_back(0xAB); return b; }(), line25 + "AB,"},
      {[] { auto b = Counting(25); b.push_back(0xFF); b.push_back(0x0C); return b; }(), line25 + "FF,0C,"},
      {[] { auto b = Counting(25); auto c = Counting(25); b.insert(b.end(), c.begin(), c.end()); return b; }(),
       // clang-format on
       line25 + line25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShowRawRecord(0, "RUDAKA", c.payload), head + c.dump) << c.payload.size() << " bytes";
  }
}

TEST(RudakRawRecord, HeadingNamesThePositionAndSourceOfTheFrameOnShow) {
  SharedState s = Loaded({{"RUDAKA", {3, 0xF0}}, {"RUDAKB", {3, 0xF0, 0x0A}}});
  struct Case {
    std::int32_t current;
    std::string text;
  };
  // The position number still shows for an index past the load.
  const Case cases[] = {
      {0, "Telemetry Record #1  From: RUDAKA\r\n\r\n03,F0,"},
      {1, "Telemetry Record #2  From: RUDAKB\r\n\r\n03,F0,0A,"},
      {2, "Telemetry Record #3  From: \r\n\r\n"},  // no frame of this load there
  };
  for (const Case& c : cases) {
    s.cursor.gCurrentRecord = c.current;
    EXPECT_EQ(ShowRawRecord(s), c.text);
  }
  // The explicit overload takes a zero-based position, so 41 is shown as #42.
  EXPECT_EQ(ShowRawRecord(41, "RUDAKB", {}), "Telemetry Record #42  From: RUDAKB\r\n\r\n");
}

}  // namespace
}  // namespace pindaro
