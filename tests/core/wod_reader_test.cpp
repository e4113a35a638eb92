/*
 * Tests the WOD reader through its two entry points, ReadWodFile for a path and ParseWodBytes for
 * a byte buffer, then CommitWodFile, which copies a parsed file into SharedState. The layout the
 * cases build is an 11-byte header followed by one id byte per channel and then whole records of
 * two bytes per channel; any bytes left over at the end are dropped. Bad inputs must come back as
 * a WodError carrying a kind, a byte offset and a reason, with no header callback fired. Both
 * readers must agree on every case. Large files, cancellation and a pipe check the chunked,
 * size-independent reading.
 */
#include "wod/wod_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "line_lists.h"
#include "test_files.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;

// The worked example: start 9A 5F 01 00 (one day, one hour, ten seconds), four
// bytes nobody reads, interval 60, three channels 00 01 1C, then two records.
ByteString ExampleFile(std::size_t recordBytes = 12) {
  // Byte 10 holds the channel count (3), so the header is bytes 0 to 10 and the ids 00 01 1C take
  // bytes 11 to 13, which puts the first record byte at offset 14.
  ByteString b = {0x9A, 0x5F, 0x01, 0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0x3C, 0x00, 0x03, 0x00, 0x01, 0x1C};
  // Record bytes count up from 0x10, so with three channels the default 12 bytes are record 0 =
  // 0x10..0x15 and record 1 = 0x16..0x1B.
  for (std::size_t i = 0; i < recordBytes; ++i) b.push_back(static_cast<std::uint8_t>(0x10 + i));
  return b;
}

class WodReaderTest : public testing::TempDirTest {
 protected:
  std::string Write(const std::string& name, const ByteString& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before the path is returned; cases that reuse a name overwrite the earlier file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static WodFile Read(const std::string& path, const WodReadProgress& progress = {}) {
    auto r = ReadWodFile(path, progress);
    // A failed read is recorded here, and std::get below then throws std::bad_variant_access, so
    // the test ends instead of using a WodFile that is not there.
    if (auto* e = std::get_if<WodError>(&r)) ADD_FAILURE() << e->Message().text;
    return std::get<WodFile>(std::move(r));
  }

  void Load(SharedState& st, const std::string& path) { CommitWodFile(st.loaded, Read(path), path); }
};

TEST_F(WodReaderTest, HeaderExampleGivesItsValuesChannelsAndRecords) {
  const std::string path = Write("a.wod", ExampleFile());
  std::vector<std::string> events;
  WodReadProgress progress;
  progress.onHeader = [&](const WodHeader& h) {
    events.push_back("header " + FormatDateMDY(h.startTime) + " " + std::to_string(h.collInterval) + " " +
                     std::to_string(h.numChannels));
  };
  progress.onRecords = [&](std::int32_t k) { events.push_back("records " + std::to_string(k)); };
  WodFile file = Read(path, progress);
  ASSERT_GE(events.size(), 2u);
  // 9A 5F 01 00 read little-endian is 90010 seconds = 86400 + 3600 + 10, which shows as 1/2/1970
  // 1:00:10; 3C 00 is the interval 60.
  EXPECT_EQ(events.front(), "header 1/2/1970 1:00:10 60 3");
  EXPECT_EQ(events.back(), "records 2");

  SharedState st;
  // Set to a value the commit has no reason to produce, so the check at the end shows that the
  // cursor was left untouched.
  st.cursor.gCurrentRecord = 5;
  CommitWodFile(st.loaded, std::move(file), path);
  EXPECT_EQ(st.loaded.gInputFileName, path);
  const ByteString example = ExampleFile();
  // The stored header is exactly the first 11 bytes, without the channel id bytes that follow it.
  EXPECT_EQ(st.loaded.gHeaderBytes, ByteString(example.begin(), example.begin() + 11));
  EXPECT_EQ(FormatDateMDY(st.loaded.gStartTime), "1/2/1970 1:00:10");
  EXPECT_EQ(st.loaded.gCollInterval, 60);
  EXPECT_EQ(st.loaded.gNumChannels, 3);
  // Channel tables are indexed from 1, so index 3 is the third id, 0x1C = 28, and its hex text is
  // upper-case with no zero padding.
  EXPECT_EQ(st.loaded.gChannelIds[3], 28);
  EXPECT_EQ(st.loaded.gChannelHex[1], "0");
  EXPECT_EQ(st.loaded.gChannelHex[2], "1");
  EXPECT_EQ(st.loaded.gChannelHex[3], "1C");
  EXPECT_EQ(st.loaded.gRecordCount(), 2);
  ASSERT_EQ(st.loaded.Record(1).size(), 6u);
  EXPECT_EQ(st.loaded.Record(1)[0], 0x16);  // record 1 starts right after record 0's six bytes
  EXPECT_EQ(st.loaded.Record(1)[5], 0x1B);
  EXPECT_TRUE(st.loaded.gDataLoaded);
  EXPECT_EQ(st.loaded.gLoadedKind, DataKind::Wod);
  EXPECT_EQ(st.cursor.gCurrentRecord, 5);  // the window moves it, not the reader
}

TEST_F(WodReaderTest, RecordCountIsTheWholeRecordsAfterTheChannelList) {
  struct Case {
    std::size_t recordBytes;
    std::int32_t count;
  };
  // With three channels a record is 6 bytes, so the count is recordBytes / 6 rounded down: 5 gives
  // 0, 17 gives 2 with 5 bytes dropped, and 18 gives 3.
  for (const Case c : {Case{0, 0}, Case{5, 0}, Case{12, 2}, Case{17, 2}, Case{18, 3}}) {
    SCOPED_TRACE(c.recordBytes);
    EXPECT_EQ(Read(Write("n.wod", ExampleFile(c.recordBytes))).recordCount(), c.count);
  }
}

TEST_F(WodReaderTest, StartTimeIsSigned) {
  struct Case {
    ByteString bytes;
    const char* text;
  };
  for (const Case& c :
       {Case{{0, 0, 0, 0}, "1/1/1970 0:00:00"}, Case{{0xFF, 0xFF, 0xFF, 0xFF}, "12/31/1969 23:59:59"}}) {
    ByteString f = ExampleFile();
    // Only the four start-time bytes are overwritten; FF FF FF FF read as signed is -1, one second
    // before the epoch.
    std::copy(c.bytes.begin(), c.bytes.end(), f.begin());
    EXPECT_EQ(FormatDateMDY(Read(Write("t.wod", f)).header.startTime), c.text);
  }
}

// Everything a failed load must leave alone.
void ExpectSameState(const SharedState& a, const SharedState& b) {
  EXPECT_EQ(a.loaded.gInputFileName, b.loaded.gInputFileName);
  EXPECT_EQ(a.loaded.gHeaderBytes, b.loaded.gHeaderBytes);
  EXPECT_EQ(a.loaded.gStartTime, b.loaded.gStartTime);
  EXPECT_EQ(a.loaded.gCollInterval, b.loaded.gCollInterval);
  EXPECT_EQ(a.loaded.gNumChannels, b.loaded.gNumChannels);
  EXPECT_EQ(a.loaded.gChannelIds, b.loaded.gChannelIds);
  EXPECT_EQ(a.loaded.gChannelHex, b.loaded.gChannelHex);
  EXPECT_EQ(a.loaded.gRecordCount(), b.loaded.gRecordCount());
  EXPECT_EQ(a.cursor.gCurrentRecord, b.cursor.gCurrentRecord);
  EXPECT_EQ(a.loaded.gDataLoaded, b.loaded.gDataLoaded);
  EXPECT_EQ(a.loaded.gLoadedKind, b.loaded.gLoadedKind);
  ASSERT_EQ(a.loaded.gRecords.size(), b.loaded.gRecords.size());
  for (std::size_t k = 0; k < a.loaded.gRecords.size(); ++k) {
    EXPECT_TRUE(std::ranges::equal(a.loaded.gRecords[k], b.loaded.gRecords[k]));
  }
}

TEST_F(WodReaderTest, BadFilesAreRejectedAndTheLoadedFileStays) {
  SharedState st;
  Load(st, Write("good.wod", ExampleFile()));
  st.cursor.gCurrentRecord = 1;
  SharedState before;
  // A second state loaded the same way serves as the reference; any change a failed read makes to
  // st shows up as a difference from it.
  Load(before, Write("good.wod", ExampleFile()));
  before.cursor.gCurrentRecord = 1;

  auto withHeader = [](std::uint8_t b9, std::uint8_t b10, std::uint8_t b11) {
    ByteString f = ExampleFile();
    // Offsets 8 and 9 are the little-endian interval, and byte 9 must be zero; offset 10 is the
    // channel count, which must lie in 1..100.
    f[8] = b9, f[9] = b10, f[10] = b11;
    return f;
  };
  struct Case {
    const char* name;
    std::optional<ByteString> bytes;  // none: the file does not exist
    WodErrorKind kind;
    std::int64_t offset;
    const char* reason = nullptr;  // checked where the words matter to a user
  };
  const ByteString example = ExampleFile();
  const Case cases[] = {
      {"missing", std::nullopt, WodErrorKind::OpenFailed, 0},
      {"interval 300, count 259", withHeader(0x2C, 0x01, 0x03), WodErrorKind::HighCountByte, 9},
      {"negative count", withHeader(0x3C, 0x80, 0x03), WodErrorKind::HighCountByte, 9},
      {"count 0", withHeader(0x3C, 0x00, 0x00), WodErrorKind::BadChannelCount, 10},
      {"count 101", withHeader(0x3C, 0x00, 101), WodErrorKind::BadChannelCount, 10},
      {"empty", ByteString{}, WodErrorKind::TruncatedHeader, 0},
      {"header of 10 bytes", ByteString(example.begin(), example.begin() + 10), WodErrorKind::TruncatedHeader, 10},
      {"two of three ids", ByteString(example.begin(), example.begin() + 13), WodErrorKind::TruncatedChannels, 13,
       "the file is cut short: its header announces 3 channels, but only 2 of their channel numbers "
       "follow (byte offset 13)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The missing case uses a name that is never written, so the open itself fails, at offset 0.
    const std::string path = c.bytes ? Write("bad.wod", *c.bytes) : (dir_ / "none.wod").string();
    bool headerSeen = false;
    WodReadProgress progress;
    progress.onHeader = [&](const WodHeader&) { headerSeen = true; };
    auto r = ReadWodFile(path, progress);
    ASSERT_TRUE(std::holds_alternative<WodError>(r));
    const WodError& e = std::get<WodError>(r);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.byteOffset, c.offset);
    EXPECT_EQ(e.path, path);
    EXPECT_FALSE(e.reason.empty());
    if (c.reason != nullptr) {
      EXPECT_EQ(e.reason, c.reason);
    }
    EXPECT_FALSE(headerSeen);
    const UserMessage m = e.Message();
    EXPECT_EQ(m.title, kWodErrorTitle);
    EXPECT_EQ(m.icon, MessageIcon::Error);
    EXPECT_NE(m.text.find(path), std::string::npos);
    // No failed read is committed, so st must still match the reference after every case.
    ExpectSameState(st, before);
  }
}

// Memory and file hold the same bytes: the two readers give the same header,
// records and count, or the same fault at the same place.
TEST_F(WodReaderTest, BytesReadLikeTheFile) {
  const ByteString example = ExampleFile(17);
  auto withHeader = [&](std::size_t pos, std::uint8_t value) {
    ByteString f = example;
    f[pos] = value;
    return f;
  };
  const ByteString cases[] = {
      example,
      ExampleFile(0),
      ExampleFile(5),
      {0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 1, 0x05, 0x34, 0x12},
      ByteString{},
      ByteString(example.begin(), example.begin() + 10),
      ByteString(example.begin(), example.begin() + 11),
      ByteString(example.begin(), example.begin() + 13),
      withHeader(9, 1),
      withHeader(10, 0),
      withHeader(10, 101),
      withHeader(10, 100),  // a channel list that runs past the end of the file
  };
  int index = 0;
  for (const ByteString& bytes : cases) {
    SCOPED_TRACE(index++);
    const std::string path = Write("same.wod", bytes);
    auto fromFile = ReadWodFile(path);
    std::int32_t reported = -1;
    bool headerSeen = false;
    WodReadProgress progress;
    progress.onHeader = [&](const WodHeader&) { headerSeen = true; };
    progress.onRecords = [&](std::int32_t k) { reported = k; };
    auto fromBytes = ParseWodBytes(bytes, progress);
    ASSERT_EQ(fromFile.index(), fromBytes.index());
    if (auto* e = std::get_if<WodError>(&fromBytes)) {
      const WodError& f = std::get<WodError>(fromFile);
      EXPECT_EQ(e->kind, f.kind);
      EXPECT_EQ(e->byteOffset, f.byteOffset);
      EXPECT_EQ(e->reason, f.reason);
      // A buffer has no path, so the error from bytes leaves it empty while the kind, offset and
      // reason match the file read.
      EXPECT_TRUE(e->path.empty());
      EXPECT_FALSE(headerSeen);
      continue;
    }
    const WodFile& b = std::get<WodFile>(fromBytes);
    const WodFile& f = std::get<WodFile>(fromFile);
    EXPECT_TRUE(headerSeen);
    // The last value passed to onRecords must be the final record count.
    EXPECT_EQ(reported, b.recordCount());
    EXPECT_EQ(b.header.headerBytes, f.header.headerBytes);
    EXPECT_EQ(b.header.startTime, f.header.startTime);
    EXPECT_EQ(b.header.collInterval, f.header.collInterval);
    EXPECT_EQ(b.header.numChannels, f.header.numChannels);
    EXPECT_EQ(b.header.channelIds, f.header.channelIds);
    EXPECT_EQ(b.recordCount(), f.recordCount());
    ASSERT_EQ(b.records.size(), f.records.size());
    for (std::size_t k = 0; k < b.records.size(); ++k) EXPECT_TRUE(std::ranges::equal(b.records[k], f.records[k]));
  }
}

// The records are copies: the caller may drop its buffer once the parse returns.
TEST_F(WodReaderTest, BytesParseOwnsItsRecords) {
  WodFile file;
  {
    ByteString bytes = ExampleFile(12);
    auto r = ParseWodBytes(bytes);
    ASSERT_TRUE(std::holds_alternative<WodFile>(r));
    file = std::get<WodFile>(std::move(r));
    // Overwriting the source buffer after the parse must not change the records that were
    // returned.
    std::fill(bytes.begin(), bytes.end(), 0xEE);
  }
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(file.records[0][0], 0x10);
  EXPECT_EQ(file.records[1][5], 0x1B);
}

TEST_F(WodReaderTest, MessageNamesTheFileAndTheFault) {
  ByteString f = ExampleFile();
  f[9] = 1;
  const std::string path = Write("x.wod", f);
  auto r = ReadWodFile(path);
  ASSERT_TRUE(std::holds_alternative<WodError>(r));
  EXPECT_EQ(std::get<WodError>(r).Message().text,
            "Cannot read the WOD file " + path + ":\nheader byte 10 is 1, not 0 (byte offset 9).");
}

TEST_F(WodReaderTest, SmallerLoadKeepsTheChannelsAboveItsCount) {
  SharedState st;
  Load(st, Write("a.wod", ExampleFile()));
  ByteString small = {0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 1, 0x05, 0x34, 0x12};
  Load(st, Write("b.wod", small));
  EXPECT_EQ(st.loaded.gNumChannels, 1);
  EXPECT_EQ(st.loaded.gCollInterval, 10);
  EXPECT_EQ(st.loaded.gChannelIds[1], 5);
  // Channel 3 from the earlier three-channel load is still in the tables, because a one-channel
  // commit writes only index 1.
  EXPECT_EQ(st.loaded.gChannelIds[3], 28);
  EXPECT_EQ(st.loaded.gChannelHex[3], "1C");
  EXPECT_EQ(st.loaded.gRecordCount(), 1);
  EXPECT_EQ(st.loaded.Record(0)[1], 0x12);
  // Only one record was loaded, so asking for index 1 gives an empty view, not a stale record from
  // the earlier file.
  EXPECT_TRUE(st.loaded.Record(1).empty());
}

TEST_F(WodReaderTest, WodLoadAfterTlmLoadKeepsTheSourceCalls) {
  SharedState st;
  st.loaded.gDataLoaded = true;
  st.loaded.gLoadedKind = DataKind::Tlm;
  st.loaded.gRecords.Append(ByteString{0x03, 0xF0, 1, 2, 3, 4});
  // This sets up an earlier TLM load; its source lines must survive a WOD commit, while the kind
  // and records are replaced.
  st.loaded.gRecordSource = testing::Lines({"RUDAKA", "RUDAKB"});
  st.cursor.gCurrentRecord = 0;
  Load(st, Write("a.wod", ExampleFile()));
  EXPECT_EQ(st.loaded.gRecordSource, testing::Lines({"RUDAKA", "RUDAKB"}));
  EXPECT_EQ(st.loaded.gLoadedKind, DataKind::Wod);
  EXPECT_EQ(st.loaded.gRecordCount(), 2);
  EXPECT_EQ(st.loaded.Record(0).size(), 6u);
}

// Several read chunks: every record lands where it belongs and the counter only
// grows, ending at the count.
TEST_F(WodReaderTest, LargeFileReadsInChunks) {
  constexpr std::int32_t kRecords = 1'500'001;  // ~9 MB with three channels
  ByteString f = ExampleFile(0);
  f.reserve(f.size() + 6 * kRecords + 1);
  for (std::int32_t k = 0; k < kRecords; ++k) {
    // Each 6-byte record starts with its own index as four little-endian bytes, so any record can
    // be checked against its position after a chunked read.
    for (int b = 0; b < 4; ++b) f.push_back(static_cast<std::uint8_t>(k >> (8 * b)));
    f.push_back(0xA5);
    f.push_back(0x5A);
  }
  // The final lone byte is less than one record, so it must be dropped and the count stays
  // kRecords.
  f.push_back(0x77);  // an incomplete record
  std::vector<std::int32_t> counts;
  WodReadProgress progress;
  progress.onRecords = [&](std::int32_t k) { counts.push_back(k); };
  const WodFile file = Read(Write("big.wod", f), progress);
  EXPECT_EQ(file.recordCount(), kRecords);
  // At least three progress calls show that the read went in several chunks; sorted order shows
  // that the count never falls.
  ASSERT_GE(counts.size(), 3u);
  EXPECT_TRUE(std::ranges::is_sorted(counts));
  EXPECT_EQ(counts.back(), kRecords);
  for (std::int32_t k : {0, 699'051, kRecords - 1}) {
    const ByteView r = file.records[static_cast<std::size_t>(k)];
    EXPECT_EQ(r[0] | r[1] << 8 | r[2] << 16 | r[3] << 24, k);
    EXPECT_EQ(r[5], 0x5A);
  }
}

// Asked to stop, the reader ends after the block it is in, far short of the
// file's end, and hands over no records.
TEST_F(WodReaderTest, ACancelledReadStopsAfterItsBlock) {
  ByteString f = ExampleFile(0);
  // Every record byte is 0x11; only the record count matters here.
  f.resize(f.size() + 6 * 3'000'000, 0x11);  // ~18 MB with three channels: several blocks
  std::vector<std::int32_t> counts;
  WodReadProgress progress;
  progress.onRecords = [&](std::int32_t k) { counts.push_back(k); };
  // The cancel check always says stop, so the first block is read and reported, and then the read
  // ends with a Cancelled error instead of a WodFile.
  progress.cancelled = [] { return true; };
  auto r = ReadWodFile(Write("cancelled.wod", f), progress);
  ASSERT_TRUE(std::holds_alternative<WodError>(r));
  EXPECT_EQ(std::get<WodError>(r).kind, WodErrorKind::Cancelled);
  // Exactly one report, below the full three million records, shows that the read stopped after
  // its first block.
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_LT(counts.front(), 3'000'000);
}

// A pipe has no size to go by: the reader reads it to its end.
TEST_F(WodReaderTest, PipeReadsLikeAFile) {
  const std::string path = (dir_ / "fifo.wod").string();
  // Opening a FIFO blocks until the other end opens too, so the writer runs on its own thread and
  // is joined only after the read has returned.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // 6,000,004 record bytes with three channels make 1,000,000 records with 4 bytes left over,
  // which are dropped.
  ByteString f = ExampleFile(6 * 1'000'000 + 4);
  std::thread writer([&] {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
  });
  auto r = ReadWodFile(path);
  writer.join();
  ASSERT_TRUE(std::holds_alternative<WodFile>(r));
  const WodFile& file = std::get<WodFile>(r);
  EXPECT_EQ(file.recordCount(), 1'000'000);
  EXPECT_EQ(file.records.size(), 1'000'000u);
  // Record k's last byte is at file offset 14 + 6k + 5, with 14 the size of the header and the
  // channel ids.
  EXPECT_EQ(file.records[999'999][5], f[14 + 6 * 999'999 + 5]);
}

}  // namespace
}  // namespace pindaro
