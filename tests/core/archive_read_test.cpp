// Reading the telemetry archive back, on a real SQLite file: records and
// frames in time order, the aggregate buckets against hand-worked figures
// (bucket edges, a conflict, a channel listed twice, a short record, RUDAK's
// last triplet), and an archive of the first version brought up to date.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "archive/archive_samples.h"
#include "archive/sqlite_archive.h"
#include "archive_files.h"
#include "core/text.h"
#include "test_files.h"
#include "tlm_frames.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::OpenArchive;
using testing::RudakPayload;
using testing::TlmiFrame;
using testing::WodCounts;

// Something kept, each in a batch of its own.
struct Item {
  const char* source;
  bool frame;
  std::optional<std::int64_t> time;  // a record's time; a frame's own time
  ByteString bytes;                  // a record's counts; a frame's bytes
  std::optional<std::int64_t> receivedMs;
};

// Id 28 first, with id 30 two positions after it (what its range depends
// on); id 5 listed twice, read at its first position.
const ByteString kIds{28, 5, 30, 5};
const ByteString kFrameA1 =
    TlmiFrame("RUDAKA", RudakPayload(3600, {{5, 0x80, 0x00}, {62, 0xFF, 0xFF}, {5, 0x00, 0x07}, {70, 0, 1}}));
const ByteString kFrameA2 = TlmiFrame("RUDAKA", RudakPayload(5399, {{5, 0, 3}}));
const ByteString kFrameB = TlmiFrame("RUDAKB", RudakPayload(5400, {{5, 0, 100}}));
const ByteString kOther = TlmiFrame("W1AW", {0x03, 0xF0});

std::vector<Item> Items() {
  return {
      {"a.wod", false, 1799, WodCounts({100, 7, 1000, 9}), {}},
      {"a.wod", false, 1800, WodCounts({50, 8, 2000, 1}), {}},
      {"a.wod", false, 1800, WodCounts({60, 65535, 3000, 0}), {}},  // a conflict: both count
      {"a.wod", false, -1, WodCounts({10}), {}},                    // short: the rest read 0
      {"b.wod", false, 1799, WodCounts({100, 7, 1000, 9}), {}},     // kept already: counts once
      {"a.kiss", true, 3600, kFrameA1, {}},
      {"a.kiss", true, 5399, kFrameA2, {}},
      {"b.kiss", true, 5399, kFrameA2, 5000},  // heard again: counts once
      {"a.kiss", true, 5400, kFrameB, {}},
      {"a.kiss", true, {}, kOther, 9'000'000},
      {"b.kiss", true, {}, kOther, 7'500'000},  // an earlier receipt moves it back
  };
}

void AddAll(ArchiveStore& store, const std::vector<Item>& items) {
  for (const Item& item : items) {
    ASSERT_EQ(store.Begin(), std::nullopt);
    const auto kind = item.frame ? ArchiveSourceKind::Capture : ArchiveSourceKind::Wod;
    const std::int64_t source = std::get<std::int64_t>(store.Source(kind, item.source, 1));
    const auto added = item.frame ? store.AddFrame(source, item.bytes, item.time, item.receivedMs)
                                  : store.AddWodRecord(source, *item.time, kIds, item.bytes);
    ASSERT_TRUE(std::holds_alternative<ArchiveAdded>(added));
    ASSERT_EQ(store.Commit(), std::nullopt);
  }
}

// "start:low..high/samples", with the dual range's other counts after "o".
std::string Buckets(ArchiveStore& store, ChannelKey key, std::int64_t width, ArchiveSpan span = {}) {
  std::string out;
  const auto error = store.ReadBuckets(key, width, span, [&](const ArchiveBucket& b) {
    out += " " + std::to_string(b.start) + ":" + std::to_string(b.low) + ".." + std::to_string(b.high) + "/" +
           std::to_string(b.samples);
    if (b.otherLow) out += " o" + std::to_string(*b.otherLow) + ".." + std::to_string(*b.otherHigh);
    return true;
  });
  EXPECT_EQ(error, std::nullopt);
  return out;
}

struct BucketCase {
  ChannelKey key;
  std::int64_t width;
  ArchiveSpan span;
  const char* expected;
};

const BucketCase kBucketCases[] = {
    {{LimitSource::Wod, 5}, 1800, {}, " -1800:0..0/1 0:7..7/1 1800:8..65535/2"},
    {{LimitSource::Wod, 5}, 21600, {}, " -21600:0..0/1 0:7..65535/3"},
    {{LimitSource::Wod, 28}, 1800, {}, " -1800:10..10/1 o0..0 0:100..100/1 o1000..1000 1800:50..60/2 o2000..3000"},
    {{LimitSource::Wod, 28}, 86400, {}, " -86400:10..10/1 o0..0 0:50..100/3 o1000..3000"},
    {{LimitSource::Wod, 30}, 1800, {}, " -1800:0..0/1 0:1000..1000/1 1800:2000..3000/2"},
    {{LimitSource::A, 5}, 1800, {}, " 3600:3..7/2"},
    {{LimitSource::A, 5}, 21600, {}, " 0:3..7/2"},
    {{LimitSource::A, 62}, 1800, {}, " 3600:-1..-1/1"},
    {{LimitSource::B, 5}, 1800, {}, " 5400:100..100/1"},
    {{LimitSource::A, 70}, 1800, {}, ""},  // beyond the unit's table
    // A span meets a bucket from the bucket's start to its end.
    {{LimitSource::Wod, 5}, 1800, {1800, 1800}, " 1800:8..65535/2"},
    {{LimitSource::Wod, 5}, 1800, {1799, 1799}, " 0:7..7/1"},
    {{LimitSource::Wod, 5}, 1800, {3599, {}}, " 1800:8..65535/2"},
    {{LimitSource::Wod, 5}, 1800, {3600, {}}, ""},
    {{LimitSource::Wod, 5}, 1800, {{}, -1}, " -1800:0..0/1"},
};

class ArchiveReadTest : public testing::TempDirTest {};

TEST_F(ArchiveReadTest, BucketsHoldWhatTheKeptSamplesGive) {
  const auto store = OpenArchive(dir_ / "a.sqlite");
  ASSERT_TRUE(store);
  AddAll(*store, Items());
  for (const BucketCase& c : kBucketCases) {
    SCOPED_TRACE(ChannelKeyName(c.key) + " width " + std::to_string(c.width));
    EXPECT_EQ(Buckets(*store, c.key, c.width, c.span), c.expected);
  }
}

// Records of two channel lists in one batch and one bucket: each id counted
// at its place in its own record's list.
TEST_F(ArchiveReadTest, BucketsFollowEachRecordsOwnChannelList) {
  const auto store = OpenArchive(dir_ / "a.sqlite");
  ASSERT_TRUE(store);
  ASSERT_EQ(store->Begin(), std::nullopt);
  const std::int64_t source = std::get<std::int64_t>(store->Source(ArchiveSourceKind::Wod, "a.wod", 1));
  const ByteString first = {5, 30};
  const ByteString second = {30, 5};
  for (const auto& [time, list, counts] : {std::tuple{0, first, WodCounts({7, 1000})},
                                           {10, second, WodCounts({2000, 9})},
                                           {20, first, WodCounts({8, 3000})}})
    ASSERT_TRUE(std::holds_alternative<ArchiveAdded>(store->AddWodRecord(source, time, list, counts)));
  ASSERT_EQ(store->Commit(), std::nullopt);
  EXPECT_EQ(Buckets(*store, {LimitSource::Wod, 5}, 1800), " 0:7..9/3");
  EXPECT_EQ(Buckets(*store, {LimitSource::Wod, 30}, 86400), " 0:1000..3000/3");
}

// A batch that tallies more buckets than it may hold merges them within its
// transaction: the buckets come out as from a tally held to the end.
TEST_F(ArchiveReadTest, ATallyMergedWithinItsBatchGivesTheSameBuckets) {
  for (const std::size_t bound : {std::size_t{1}, std::size_t{100'000}}) {
    SCOPED_TRACE(bound);
    auto opened = OpenSqliteArchive((dir_ / (std::to_string(bound) + ".sqlite")).string(), {.tallyBuckets = bound});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArchiveStore>>(opened));
    ArchiveStore& store = *std::get<std::unique_ptr<ArchiveStore>>(opened);
    ASSERT_EQ(store.Begin(), std::nullopt);
    for (const Item& item : Items()) {
      const auto kind = item.frame ? ArchiveSourceKind::Capture : ArchiveSourceKind::Wod;
      const std::int64_t source = std::get<std::int64_t>(store.Source(kind, item.source, 1));
      const auto added = item.frame ? store.AddFrame(source, item.bytes, item.time, item.receivedMs)
                                    : store.AddWodRecord(source, *item.time, kIds, item.bytes);
      ASSERT_TRUE(std::holds_alternative<ArchiveAdded>(added));
    }
    ASSERT_EQ(store.Commit(), std::nullopt);
    for (const BucketCase& c : kBucketCases) {
      SCOPED_TRACE(ChannelKeyName(c.key) + " width " + std::to_string(c.width));
      EXPECT_EQ(Buckets(store, c.key, c.width, c.span), c.expected);
    }
  }
}

TEST_F(ArchiveReadTest, RecordsAndFramesComeInTimeOrder) {
  const auto store = OpenArchive(dir_ / "a.sqlite");
  ASSERT_TRUE(store);
  AddAll(*store, Items());
  std::string records;
  const auto readRecords = [&](ArchiveSpan span) {
    records.clear();
    EXPECT_EQ(store->ReadWodRecords(span,
                                    [&](const ArchiveWodRecord& r) {
                                      records += " " + std::to_string(r.time) + "#" + std::to_string(r.counts[0]);
                                      EXPECT_EQ(ByteString(r.channels.begin(), r.channels.end()), kIds);
                                      return true;
                                    }),
              std::nullopt);
    return records;
  };
  EXPECT_EQ(readRecords({}), " -1#10 1799#100 1800#50 1800#60");
  EXPECT_EQ(readRecords({1800, 1800}), " 1800#50 1800#60");
  EXPECT_EQ(readRecords({0, 1799}), " 1799#100");

  std::string frames;
  EXPECT_EQ(store->ReadFrames({},
                              [&](const ArchiveFrame& f) {
                                const auto source = std::get<ArchiveSourceSummary>(store->SourceOf(f.source));
                                frames += " " + std::to_string(f.placeMs) + "@" + source.name;
                                if (f.receivedMs) frames += "/" + std::to_string(*f.receivedMs);
                                return true;
                              }),
            std::nullopt);
  // A frame's source is that of its earliest receipt.
  EXPECT_EQ(frames, " 3600000@a.kiss 5399000@b.kiss/5000 5400000@a.kiss 7500000@b.kiss/7500000");
  frames.clear();
  EXPECT_EQ(store->ReadFrames({5399, 5400},
                              [&](const ArchiveFrame& f) {
                                frames += " " + std::to_string(f.placeMs);
                                return false;  // the first alone
                              }),
            std::nullopt);
  EXPECT_EQ(frames, " 5399000");
}

TEST_F(ArchiveReadTest, AChannelsSamplesFollowTheRuleOfTheirSource) {
  const auto store = OpenArchive(dir_ / "a.sqlite");
  ASSERT_TRUE(store);
  AddAll(*store, Items());
  Calibration calibration;
  calibration.gCoeffCount = 6;
  calibration.gCoeff[5].CoefA = 1;
  calibration.gCoeff[5].CoefB = 2;
  const auto samples = [&](ChannelKey key, ArchiveSpan span) {
    std::string out;
    EXPECT_EQ(ReadChannelSamples(*store, calibration, key, span,
                                 [&](const ArchiveSample& s) {
                                   const auto source = std::get<ArchiveSourceSummary>(store->SourceOf(s.source));
                                   out += " " + std::to_string(s.placeMs) + ":" + std::to_string(s.sample.raw) + "=" +
                                          PlainForm(s.sample.value) + "@" + source.name;
                                   if (s.frame) out += "#" + std::to_string(*s.frame);
                                   return true;
                                 }),
              std::nullopt);
    return out;
  };
  // Id 5 at its first position; the short record's count read as 0.
  EXPECT_EQ(samples({LimitSource::Wod, 5}, {}),
            " -1000:0=1@a.wod 1799000:7=15@a.wod 1800000:8=17@a.wod 1800000:65535=131071@a.wod");
  // Channel 5 by its last triplet; uncalibrated, the count; a frame heard
  // twice once, from its earliest receipt's source.
  EXPECT_EQ(samples({LimitSource::A, 5}, {}), " 3600000:7=7@a.kiss#1 5399000:3=3@b.kiss#2");
  EXPECT_EQ(samples({LimitSource::B, 5}, {5400, 5400}), " 5400000:100=100@a.kiss#3");
  EXPECT_EQ(samples({LimitSource::A, 62}, {{}, 3599}), "");
}

// The first version's tables, as the archives in users' hands hold them.
constexpr const char* kVersion1 =
    "CREATE TABLE schema_version (version INTEGER NOT NULL);"
    "CREATE TABLE sources (id INTEGER PRIMARY KEY, kind VARCHAR(16) NOT NULL, name VARCHAR(4096) NOT NULL,"
    " added_ms BIGINT NOT NULL, first_time BIGINT, last_time BIGINT, item_count BIGINT NOT NULL,"
    " UNIQUE (kind, name));"
    "CREATE TABLE channel_lists (id INTEGER PRIMARY KEY, channels BLOB NOT NULL, UNIQUE (channels));"
    "CREATE TABLE wod_records (record_time BIGINT NOT NULL,"
    " list_id INTEGER NOT NULL REFERENCES channel_lists (id), counts BLOB NOT NULL,"
    " source_id INTEGER NOT NULL REFERENCES sources (id), PRIMARY KEY (record_time, list_id, counts))"
    " WITHOUT ROWID;"
    "CREATE TABLE frames (id INTEGER PRIMARY KEY, frame_bytes BLOB NOT NULL, frame_time BIGINT,"
    " UNIQUE (frame_bytes));"
    "CREATE TABLE receipts (id INTEGER PRIMARY KEY, frame_id INTEGER NOT NULL REFERENCES frames (id),"
    " source_id INTEGER NOT NULL REFERENCES sources (id), received_known SMALLINT NOT NULL,"
    " received_ms BIGINT NOT NULL, UNIQUE (frame_id, source_id, received_known, received_ms));"
    "CREATE INDEX receipts_by_source ON receipts (source_id);"
    "INSERT INTO schema_version (version) VALUES (1);";

std::string HexBlob(const ByteString& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "X'";
  for (const std::uint8_t b : bytes) (out += kDigits[b >> 4]) += kDigits[b & 15];
  return out + "'";
}

// The items as a first-version archive kept them: each record and frame
// once, every receipt.
std::string Version1Rows() {
  std::string sql =
      "INSERT INTO sources VALUES (1, 'wod', 'a.wod', 1, NULL, NULL, 0), (2, 'wod', 'b.wod', 1, NULL, NULL, 0),"
      " (3, 'capture', 'a.kiss', 1, NULL, NULL, 0), (4, 'capture', 'b.kiss', 1, NULL, NULL, 0);"
      "INSERT INTO channel_lists VALUES (1, " +
      HexBlob(kIds) + ");";
  const std::map<std::string, int> sources = {{"a.wod", 1}, {"b.wod", 2}, {"a.kiss", 3}, {"b.kiss", 4}};
  std::map<ByteString, int> frames;
  for (const Item& item : Items()) {
    const std::string source = std::to_string(sources.at(item.source));
    if (!item.frame) {
      sql += "INSERT OR IGNORE INTO wod_records VALUES (" + std::to_string(*item.time) + ", 1, " + HexBlob(item.bytes) +
             ", " + source + ");";
      continue;
    }
    const auto [it, added] = frames.try_emplace(item.bytes, static_cast<int>(frames.size()) + 1);
    const std::string id = std::to_string(it->second);
    if (added)
      sql += "INSERT INTO frames VALUES (" + id + ", " + HexBlob(item.bytes) + ", " +
             (item.time ? std::to_string(*item.time) : "NULL") + ");";
    sql += "INSERT INTO receipts (frame_id, source_id, received_known, received_ms) VALUES (" + id + ", " + source +
           ", " + (item.receivedMs ? "1, " + std::to_string(*item.receivedMs) : "0, 0") + ");";
  }
  return sql;
}

TEST_F(ArchiveReadTest, AFirstVersionArchiveIsBroughtUpToDateInPlace) {
  const fs::path path = dir_ / "v1.sqlite";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, (std::string(kVersion1) + Version1Rows()).c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);

  auto upgraded = OpenArchive(path);
  ASSERT_TRUE(upgraded);
  const auto fresh = OpenArchive(dir_ / "fresh.sqlite");
  ASSERT_TRUE(fresh);
  AddAll(*fresh, Items());
  // The upgrade places and aggregates the rows as a new archive does them.
  const auto frames = [](ArchiveStore& store) {
    std::string out;
    EXPECT_EQ(store.ReadFrames({},
                               [&](const ArchiveFrame& f) {
                                 out += " " + std::to_string(f.placeMs);
                                 return true;
                               }),
              std::nullopt);
    return out;
  };
  EXPECT_EQ(frames(*upgraded), frames(*fresh));
  for (const BucketCase& c : kBucketCases) {
    SCOPED_TRACE(ChannelKeyName(c.key) + " width " + std::to_string(c.width));
    EXPECT_EQ(Buckets(*upgraded, c.key, c.width, c.span), c.expected);
  }
  upgraded.reset();
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string checks;
  const auto collect = [](void* to, int, char** values, char**) {
    *static_cast<std::string*>(to) += std::string(values[0]) + " ";
    return 0;
  };
  // The column that knows a file taken whole is there, empty, for every source.
  sqlite3_exec(db,
               "SELECT version FROM schema_version; SELECT COUNT(*) - COUNT(whole_digest) FROM sources;"
               " PRAGMA integrity_check",
               collect, &checks, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(checks, "2 4 ok ");
}

}  // namespace
}  // namespace pindaro
