// The aggregate buckets in the SQLite archive: their table, merging a batch's
// tally into it, and the upgrade of an archive kept before there were any.
#pragma once

#include <sqlite3.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_aggregates.h"
#include "archive/sqlite_statement.h"

namespace pindaro {

// Keyed by channel (its source: 0 WOD, 1 RUDAK A, 2 RUDAK B, and number),
// width and start, which is also the order a channel's buckets are read in.
inline constexpr std::string_view kBucketTable =
    "CREATE TABLE buckets (channel_source SMALLINT NOT NULL, channel INTEGER NOT NULL, width INTEGER NOT NULL,"
    " start_time BIGINT NOT NULL, low_count INTEGER NOT NULL, high_count INTEGER NOT NULL, samples BIGINT NOT NULL,"
    " other_low INTEGER, other_high INTEGER, PRIMARY KEY (channel_source, channel, width, start_time)) WITHOUT ROWID";
// Frames are read in the order of their place in time.
inline constexpr std::string_view kFramePlaceIndex = "CREATE INDEX frames_by_place ON frames (place_ms)";

// Merges a tally into the kept buckets.
class BucketWriter {
 public:
  explicit BucketWriter(sqlite3* db);
  bool ok() const { return upsert_.ok(); }
  // False on a database error, with the tally emptied either way.
  bool Write(BucketTally& tally);

 private:
  Statement upsert_;
};

// A channel's buckets of one width that meet [from, to], oldest first; false
// on a database error.
bool ReadSqliteBuckets(sqlite3* db, ChannelKey key, std::int64_t width, std::int64_t from,
                                             std::int64_t to, const BucketReader& reader);

// Brings an archive of version 1 to version 2 in one transaction: frames get
// their place in time and its index, and the buckets are made and filled from
// the records and frames kept. Nothing changes when it fails, and the
// database's words for why are returned.
std::optional<std::string> UpgradeToVersion2(sqlite3* db);

}  // namespace pindaro
