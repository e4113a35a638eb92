/*
 * Keeps the per-channel aggregate buckets in the archive's database. BucketWriter merges a drained
 * BucketTally into the buckets table through one reused upsert. ReadSqliteBuckets streams one
 * channel's buckets of one width and span to a callback. UpgradeToVersion2 makes the table and
 * fills it from the records and frames already kept, inside a single transaction, using the writer
 * with a bounded tally.
 */
#include "archive/sqlite_buckets.h"

namespace pindaro {

namespace {

// A bucket met again is merged, not replaced: the lowest low and the highest high are kept, and
// samples add up. Each other bound takes the new value while the kept one is NULL. A NULL new
// bound compares as unknown, which leaves the kept one.
constexpr std::string_view kUpsert =
    "INSERT INTO buckets (channel_source, channel, width, start_time, low_count, high_count, samples, other_low,"
    " other_high) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (channel_source, channel, width, start_time) DO UPDATE SET"
    " low_count = CASE WHEN excluded.low_count < buckets.low_count THEN excluded.low_count ELSE buckets.low_count END,"
    " high_count = CASE WHEN excluded.high_count > buckets.high_count THEN excluded.high_count"
    " ELSE buckets.high_count END,"
    " samples = buckets.samples + excluded.samples,"
    " other_low = CASE WHEN buckets.other_low IS NULL OR excluded.other_low < buckets.other_low"
    " THEN excluded.other_low ELSE buckets.other_low END,"
    " other_high = CASE WHEN buckets.other_high IS NULL OR excluded.other_high > buckets.other_high"
    " THEN excluded.other_high ELSE buckets.other_high END";

constexpr std::string_view kReadBuckets =
    "SELECT start_time, low_count, high_count, samples, other_low, other_high FROM buckets"
    " WHERE channel_source = ? AND channel = ? AND width = ? AND start_time > ? AND start_time <= ?"
    " ORDER BY start_time";

// How many buckets an upgrade holds in memory before merging them in.
constexpr std::size_t kUpgradeBuckets = 100'000;

// Narrows a nullable column back to a 32-bit count, keeping NULL as none.
std::optional<std::int32_t> MaybeCount(std::optional<std::int64_t> v) {
  if (!v) return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

bool Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Every record and frame kept, into the buckets.
bool FillBuckets(sqlite3* db) {
  BucketWriter writer(db);
  Statement records(db, "SELECT record_time, channels, counts FROM wod_records JOIN channel_lists ON id = list_id");
  Statement frames(db, "SELECT frame_bytes, frame_time FROM frames");
  if (!writer.ok() || !records.ok() || !frames.ok()) return false;
  BucketTally tally;
  int rc = SQLITE_ROW;
  // Records are tallied first, then frames. Whenever the tally reaches kUpgradeBuckets it is
  // merged in, so memory stays bounded however large the archive is, and the final Write merges
  // whatever remains.
  while ((rc = records.Step()) == SQLITE_ROW) {
    tally.AddWodRecord(records.Int(0), records.Blob(1), records.Blob(2));
    if (tally.size() >= kUpgradeBuckets && !writer.Write(tally)) return false;
  }
  // A step that ends in anything but SQLITE_DONE is a read error, not the end of the rows.
  if (rc != SQLITE_DONE) return false;
  while ((rc = frames.Step()) == SQLITE_ROW) {
    tally.AddFrame(frames.Blob(0), frames.MaybeInt(1));
    if (tally.size() >= kUpgradeBuckets && !writer.Write(tally)) return false;
  }
  return rc == SQLITE_DONE && writer.Write(tally);
}

}  // namespace

BucketWriter::BucketWriter(sqlite3* db) : upsert_(db, kUpsert) {}

bool BucketWriter::Write(BucketTally& tally) {
  return tally.Drain([this](ChannelKey key, std::int64_t width, const ArchiveBucket& b) {
    upsert_.Bind(1, std::int64_t{static_cast<std::uint8_t>(key.source)});
    upsert_.Bind(2, std::int64_t{key.channel});
    upsert_.Bind(3, width);
    upsert_.Bind(4, b.start);
    upsert_.Bind(5, std::int64_t{b.low});
    upsert_.Bind(6, std::int64_t{b.high});
    upsert_.Bind(7, b.samples);
    upsert_.Bind(8, b.otherLow ? std::optional<std::int64_t>(*b.otherLow) : std::nullopt);
    upsert_.Bind(9, b.otherHigh ? std::optional<std::int64_t>(*b.otherHigh) : std::nullopt);
    // Reset follows every step because it also clears the bindings, so no value carries over to
    // the next bucket. A step other than SQLITE_DONE reports a failed merge.
    const int rc = upsert_.Step();
    upsert_.Reset();
    return rc == SQLITE_DONE;
  });
}

bool ReadSqliteBuckets(sqlite3* db, ChannelKey key, std::int64_t width, std::int64_t from, std::int64_t to,
                       const BucketReader& reader) {
  Statement read(db, kReadBuckets);
  if (!read.ok()) return false;
  read.Bind(1, std::int64_t{static_cast<std::uint8_t>(key.source)});
  read.Bind(2, std::int64_t{key.channel});
  read.Bind(3, width);
  // A bucket meets the span when it ends after the span's start.
  read.Bind(4, from > INT64_MIN + width ? from - width : INT64_MIN);
  read.Bind(5, to);
  int rc = SQLITE_ROW;
  while ((rc = read.Step()) == SQLITE_ROW) {
    ArchiveBucket b;
    b.start = read.Int(0);
    b.low = static_cast<std::int32_t>(read.Int(1));
    b.high = static_cast<std::int32_t>(read.Int(2));
    b.samples = read.Int(3);
    b.otherLow = MaybeCount(read.MaybeInt(4));
    b.otherHigh = MaybeCount(read.MaybeInt(5));
    // A reader that returns false ends the read early, which is not an error.
    if (!reader(b)) return true;
  }
  return rc == SQLITE_DONE;
}

std::optional<std::string> UpgradeToVersion2(sqlite3* db) {
  // BEGIN IMMEDIATE takes the write lock at once, so the whole upgrade is one write transaction.
  // place_ms takes frame_time scaled by 1000 where it is set, else the earliest known receipt's
  // received_ms.
  const std::string steps =
      "BEGIN IMMEDIATE;"
      "ALTER TABLE frames ADD COLUMN place_ms BIGINT;"
      "UPDATE frames SET place_ms = CASE WHEN frame_time IS NOT NULL THEN frame_time * 1000 ELSE"
      " (SELECT MIN(received_ms) FROM receipts WHERE frame_id = frames.id AND received_known = 1) END;" +
      std::string(kFramePlaceIndex) + ";" + std::string(kBucketTable) + ";";
  if (Exec(db, steps) && FillBuckets(db) && Exec(db, "UPDATE schema_version SET version = 2;COMMIT"))
    return std::nullopt;
  // The message is taken before ROLLBACK, whose own outcome would replace it.
  std::string why = sqlite3_errmsg(db);
  Exec(db, "ROLLBACK");
  return why;
}

}  // namespace pindaro
