// What `archive query` writes: the kept values of a few channels, WOD and
// RUDAK alike, as one CSV table in time order, converted at read time with the
// calibration given, or a table of their statistics per interval. Streamed:
// the archive is read a day at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_store.h"
#include "core/channel_key.h"
#include "core/shared_state.h"

namespace pindaro {

enum class QueryStat { Min, Max, Mean, Count };
// "min", "max", "mean", "count": the statistic's name, and its column's
// suffix after the channel key and an underscore ("WOD:28_min").
std::string_view QueryStatName(QueryStat stat);
std::optional<QueryStat> QueryStatOf(std::string_view name);

struct ArchiveQuery {
  std::vector<ChannelKey> channels;  // the columns after time_utc, in this order
  ArchiveSpan span;
  bool raw = false;  // raw counts in place of engineering values
  // With an interval (seconds), one row per interval aligned to the epoch
  // that holds a value of any channel, with these statistics of each.
  std::optional<std::int64_t> every;
  std::vector<QueryStat> stats;
};

struct ArchiveQueryResult {
  std::int64_t rows = 0;              // below the heading
  std::optional<std::string> error;   // why it stopped: the archive, or a value that is no number
  bool taken = true;                  // false when `out` took no more
};

// Writes the table through `out`, a piece at a time. Rows: one per kept WOD
// record and one per kept RUDAK frame that hold a value of an asked channel;
// within one second the k-th record, the k-th RUDAK A frame and the k-th
// RUDAK B frame share the k-th row of that second. A WOD channel is read at
// its first position in a record's list; a RUDAK channel by its last triplet
// in a frame. A calibrated value that is no finite number gives no table at
// all (nothing reaches `out`), with the error naming it; `out` returning
// false ends the table there.
ArchiveQueryResult WriteArchiveQuery(ArchiveStore& store, const Calibration& calibration, const ArchiveQuery& query,
                                     const std::function<bool(std::string_view)>& out);

}  // namespace pindaro
