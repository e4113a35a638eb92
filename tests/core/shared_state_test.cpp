#include <gtest/gtest.h>

#include <stdexcept>

#include "core/line_list.h"
#include "core/shared_state.h"
#include "line_lists.h"

namespace pindaro {
namespace {

TEST(RecordStore, FixedLengthDropsIncompleteTailAndNeverReadsOutside) {
  RecordStore s = RecordStore::FixedLength(ByteString{1, 2, 3, 4, 5}, 2);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1][0], 3);
  EXPECT_TRUE(s[2].empty());
}

// A store keeps the layout it was made with: WOD records are never followed
// by frames of other lengths.
TEST(RecordStore, FixedLengthRecordsTakeNoOthers) {
  RecordStore s = RecordStore::FixedLength(ByteString{1, 2, 3, 4}, 2);
  EXPECT_THROW(s.Append(ByteString{5}), std::logic_error);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s.TotalBytes(), 4u);
  EXPECT_EQ(s[1][1], 4);
}

TEST(RecordStore, VariableLengthRecordsKeepTheirOwnLengths) {
  RecordStore s;
  s.Append(ByteString{1});
  s.Append(ByteString{2, 3, 4});
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].size(), 3u);
  EXPECT_EQ(ByteAt(s[1], 3), 4);
  EXPECT_EQ(ByteAt(s[1], 4), 0);
  EXPECT_EQ(ByteAt(s[1], 0), 0);
}

// A reservation is a first guess: a store that outgrows it many times over
// (a stream read before its size was known) still holds every record intact.
TEST(RecordStore, GrowsFarPastItsReservation) {
  RecordStore s;
  s.Reserve(64, 4);
  for (int k = 0; k < 20000; ++k) {
    ByteString r(static_cast<std::size_t>(k % 300), static_cast<std::uint8_t>(k));
    s.Append(r);
  }
  ASSERT_EQ(s.size(), 20000u);
  for (int k = 0; k < 20000; k += 997) {
    SCOPED_TRACE(k);
    ASSERT_EQ(s[static_cast<std::size_t>(k)].size(), static_cast<std::size_t>(k % 300));
    if (k % 300 != 0) {
      EXPECT_EQ(s[static_cast<std::size_t>(k)].back(), static_cast<std::uint8_t>(k));
    }
  }
}

// Lines found through the index at every place in a stride, across the ends of
// the text blocks and a splice, with empty and over-long lines among them.
TEST(LineList, EveryLineReadsBackAsAppended) {
  std::vector<std::string> expected;
  LineList first, second;
  for (int k = 0; k < 40000; ++k) {
    std::string line = k % 7 == 0 ? std::string() : "TLMI - RUDAK" + std::to_string(k);
    if (k % 1000 == 45) line = std::string(300, static_cast<char>('a' + k % 26));
    (k < 7000 ? first : second).Append(line);
    expected.push_back(line.substr(0, LineList::kMaxLineBytes));
  }
  first.Splice(std::move(second));
  EXPECT_TRUE(second.empty());
  ASSERT_EQ(first.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(first[k], expected[k]) << k;
  EXPECT_EQ(first[expected.size()], "");
}

TEST(LoadedData, RecordOutsideTheStoreIsEmpty) {
  LoadedData d;
  d.gRecords = RecordStore::FixedLength(ByteString(6, 7), 2);
  EXPECT_EQ(d.gRecordCount(), 3);
  EXPECT_EQ(d.Record(2).size(), 2u);
  EXPECT_TRUE(d.Record(3).empty());
  EXPECT_TRUE(d.Record(-1).empty());
}

// A link grows a capture load frame by frame; the next load replaces it whole
// and leaves the WOD header values alone.
TEST(LoadedData, FramesAppendedThenReplacedByALoad) {
  LoadedData d;
  d.gNumChannels = 4;
  d.ReplaceRecords(DataKind::Tlm, {}, {}, "/pass.kiss");
  d.AppendFrame(ByteString{3, 0xF0, 1}, "RUDAKA");
  d.AppendFrame(ByteString{3, 0xF0}, "RUDAKB");
  EXPECT_EQ(d.gRecordCount(), 2);
  EXPECT_EQ(d.Record(0).size(), 3u);
  EXPECT_EQ(d.gRecordSource, testing::Lines({"RUDAKA", "RUDAKB"}));
  EXPECT_TRUE(d.HasTlmData());

  d.ReplaceRecords(DataKind::Wod, RecordStore::FixedLength(ByteString(8, 1), 8), {}, "/a.wod");
  EXPECT_EQ(d.gRecordCount(), 1);
  EXPECT_TRUE(d.gRecordSource.empty());
  EXPECT_EQ(d.gInputFileName, "/a.wod");
  EXPECT_EQ(d.gNumChannels, 4);
  EXPECT_TRUE(d.HasWodData());
}

// plot, the gauges, the check and a tidy file's channels all take an id
// where this says; positions past the channel count hold nothing.
TEST(LoadedData, AChannelIdNamesTheFirstPositionThatHoldsIt) {
  LoadedData d;
  d.gNumChannels = 3;
  d.gChannelIds[1] = 5;
  d.gChannelIds[2] = 28;
  d.gChannelIds[3] = 28;
  d.gChannelIds[4] = 9;
  EXPECT_EQ(WodChannelPosition(d, 28), 2);
  EXPECT_EQ(WodChannelPosition(d, 5), 1);
  EXPECT_EQ(WodChannelPosition(d, 9), 0);
  const ByteString header = {5, 28, 28};
  EXPECT_EQ(WodChannelPosition(header, 28), 2);
  EXPECT_EQ(WodChannelPosition(header, 9), 0);
}

}  // namespace
}  // namespace pindaro
