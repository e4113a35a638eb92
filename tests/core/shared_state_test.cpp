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

TEST(SharedState, RecordOutsideTheCountIsEmpty) {
  SharedState st;
  st.gRecords = RecordStore::FixedLength(ByteString(6, 7), 2);
  st.gRecordCount = 2;  // the third record is not counted
  EXPECT_EQ(st.Record(1).size(), 2u);
  EXPECT_TRUE(st.Record(2).empty());
  EXPECT_TRUE(st.Record(-1).empty());
}

}  // namespace
}  // namespace pindaro
