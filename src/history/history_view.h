// What the History window draws for a view: each channel's series over the
// range in view, at the level that view needs. Zoomed out, each bucket of
// time kept beside the data gives its lowest and highest value, so a year
// costs a few hundred buckets a channel; zoomed in to where the view holds
// few enough records and frames, their single samples are read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "core/channel_key.h"
#include "core/shared_state.h"
#include "core/time_series.h"
#include "history/history_span.h"

namespace pindaro {

class BucketValues;

// Records and frames a view reads one by one at most, the stretch read on
// either side included: a dozen or so a pixel column of the view, which
// SQLite hands over in about 20 ms even with the machine busy (twice as many
// took up to 70 ms, more than a zoom step may).
inline constexpr std::int64_t kHistorySampleLimit = 10000;

// A point's origin: a record or frame, or one end of a bucket.
struct HistoryItem {
  std::int64_t time = 0;                     // a record's or frame's time (s), a bucket's start
  double place = 0;                          // where its points lie on the axis
  std::int64_t source = -1;                  // the source that brought it; -1 for a bucket
  std::optional<ArchiveSourceSummary> from;  // that source as listed
  bool frame = false;
  ByteString bytes;                           // a record's counts or a frame's bytes, to find it again in its file
  std::int64_t width = 0;                     // a bucket's width, 0 for a record or frame
  std::int64_t count = 0;                     // a bucket's samples
  bool highest = false;                       // the bucket's highest value, not its lowest
  std::vector<std::optional<double>> values;  // each channel asked
};

struct HistoryRequest {
  std::vector<ChannelKey> channels;
  HistoryRange range;  // the view
  int columns = 1;     // its width in pixels
};

struct HistoryView {
  HistoryRequest request;
  HistoryRange read;               // the range read: the view and a stretch on either side
  std::int64_t bucketWidth = 0;    // 0: single samples
  std::vector<TimeSeries> series;  // each channel asked; the items index `items`
  std::vector<HistoryItem> items;
  std::optional<std::string> error;
};

// The width of the buckets a view reads (kArchiveBucketWidths): the widest
// that still gives every pixel column buckets of its own, else the narrowest.
std::int64_t HistoryBucketWidth(HistoryRange range, int columns);

// Reads a view, converted with `calibration`, the buckets' ranges by `values`
// (made from the same calibration, and kept while it holds: it learns each
// channel's conversion once). Its buckets first; where they count no more
// samples than kHistorySampleLimit, the samples themselves. The error's text
// when the archive fails.
HistoryView ReadHistoryView(ArchiveStore& archive, BucketValues& values, const Calibration& calibration,
                            const HistoryRequest& request);

}  // namespace pindaro
