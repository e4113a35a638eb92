// What the History window reads of the archive, streamed in time order:
// the WOD records and the frames kept in a range, and the lowest and highest
// raw count of a channel in each bucket of time kept beside them. The
// archive's store answers it (archive/archive_store.h); tests answer it with
// a few rows of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "core/channel_key.h"
#include "history/history_span.h"

namespace pindaro {

// A record or frame as kept, raw.
struct HistoryRow {
  std::int64_t time = 0;    // its place (s since 1970 UTC)
  std::int64_t source = 0;  // the source that brought it
  bool frame = false;       // an AX.25 frame, not a WOD record
  ByteView channels;        // a WOD record's channel list
  ByteView bytes;           // a WOD record's counts, or the frame's bytes
};

// One bucket of a channel: its samples' lowest and highest raw count.
struct HistoryBucket {
  std::int64_t start = 0;  // s since 1970 UTC
  std::int64_t width = 0;  // s
  std::int32_t rawMin = 0;
  std::int32_t rawMax = 0;
  std::int64_t count = 0;  // samples in it
};

class HistoryArchive {
 public:
  virtual ~HistoryArchive() = default;
  // The rows in `range`, WOD records if `frames` is false, else frames; each
  // as long as the callback runs; the callback returns false to stop. The
  // error's text on failure.
  using RowFn = std::function<bool(const HistoryRow&)>;
  virtual std::optional<std::string> Rows(HistoryRange range, bool frames, const RowFn& each) = 0;
  // The widths of buckets kept, narrowest first.
  virtual std::vector<std::int64_t> BucketWidths() = 0;
  using BucketFn = std::function<bool(const HistoryBucket&)>;
  virtual std::optional<std::string> Buckets(ChannelKey key, std::int64_t width, HistoryRange range,
                                             const BucketFn& each) = 0;
  virtual std::variant<std::vector<ArchiveSourceSummary>, ArchiveError> Sources() = 0;
  // A source by its id: its kind and name.
  virtual std::optional<ArchiveSourceSummary> SourceOf(std::int64_t id) = 0;
};

}  // namespace pindaro
