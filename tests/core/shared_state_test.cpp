#include <gtest/gtest.h>

#include "core/shared_state.h"

namespace pindaro {
namespace {

TEST(RecordStore, FixedLengthDropsIncompleteTailAndNeverReadsOutside) {
  RecordStore s = RecordStore::FixedLength(ByteString{1, 2, 3, 4, 5}, 2);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1][0], 3);
  EXPECT_TRUE(s[2].empty());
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
  EXPECT_EQ(d.gRecordSource, (std::vector<std::string>{"RUDAKA", "RUDAKB"}));
  EXPECT_TRUE(d.HasTlmData());

  d.ReplaceRecords(DataKind::Wod, RecordStore::FixedLength(ByteString(8, 1), 8), {}, "/a.wod");
  EXPECT_EQ(d.gRecordCount(), 1);
  EXPECT_TRUE(d.gRecordSource.empty());
  EXPECT_EQ(d.gInputFileName, "/a.wod");
  EXPECT_EQ(d.gNumChannels, 4);
  EXPECT_TRUE(d.HasWodData());
}

}  // namespace
}  // namespace pindaro
