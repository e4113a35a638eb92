/*
 * Reads what a History view draws. ReadHistoryView widens the view by half its width on each side
 * and picks a bucket width from the view's pixel width. It then reads every channel's buckets over
 * the widened range. When the busiest channel counts more than kHistorySampleLimit samples, each
 * bucket becomes two items, its lowest and highest value, placed at the bucket's middle. Otherwise
 * the single WOD records and RUDAK frames are read, merged by place and plotted. Every series
 * point carries the index of its item in view.items, so items and points are added together.
 */
#include "history/history_view.h"

#include <algorithm>
#include <map>

#include <cmath>

#include "archive/archive_samples.h"
#include "archive/bucket_values.h"

namespace pindaro {
namespace {

// The stretch read on either side of the view, as a share of its width: a
// pan by less shows what was read while the next read runs.
constexpr std::int64_t kSideShare = 2;  // half the width

HistoryRange ReadRange(HistoryRange view) {
  // Integer division: a view from 1000 to 2000 gives a side of 500, so 500 to 2500 is read.
  const std::int64_t side = (view.last - view.first) / kSideShare;
  return {view.first - side, view.last + side};
}

ArchiveSpan SpanOf(HistoryRange range) { return {range.first, range.last}; }

// A value that is no finite number (only absurd coefficients make one) has
// no place on the axis.
std::optional<double> Finite(const std::optional<ChannelSample>& sample) {
  if (!sample || !std::isfinite(sample->value)) return std::nullopt;
  return sample->value;
}

// Each channel's buckets, in the order the channels were asked, and the largest per-channel total,
// which decides between buckets and samples.
struct BucketRead {
  std::vector<std::vector<ArchiveBucket>> of;  // each channel's
  std::int64_t samples = 0;                    // the most any channel has
};

std::variant<BucketRead, std::string> ReadBuckets(ArchiveStore& archive, const HistoryView& view) {
  BucketRead read;
  for (const ChannelKey key : view.request.channels) {
    std::vector<ArchiveBucket>& buckets = read.of.emplace_back();
    std::int64_t samples = 0;
    // The callback returns true to go on reading. The first channel whose read fails ends the
    // whole read, and the buckets already gathered are dropped with it.
    const auto failed = archive.ReadBuckets(key, view.bucketWidth, SpanOf(view.read), [&](const ArchiveBucket& b) {
      buckets.push_back(b);
      samples += b.samples;
      return true;
    });
    if (failed) return failed->text;
    // The maximum, not the sum: the choice rests on the busiest single channel.
    read.samples = std::max(read.samples, samples);
  }
  return read;
}

// Each bucket with a range adds two items, low then high. Only the item's own channel is set in
// its values, and the other channels stay empty.
void DrawBuckets(HistoryView& view, BucketValues& values, const BucketRead& read) {
  const std::size_t n = view.request.channels.size();
  for (std::size_t c = 0; c < n; ++c) {
    TimeSeries& series = view.series[c];
    for (const ArchiveBucket& b : read.of[c]) {
      const auto range = values.Range(view.request.channels[c], b);
      // A bucket with no finite value adds no point, so it shows as a gap like an empty bucket.
      if (!range) continue;
      // Both ends at the bucket's middle: the column it falls in spans them.
      const double at = static_cast<double>(b.start) + static_cast<double>(view.bucketWidth) / 2;
      for (const bool highest : {false, true}) {
        HistoryItem item;
        item.time = b.start;
        item.place = at;
        item.width = view.bucketWidth;
        item.count = b.samples;
        item.highest = highest;
        item.values.assign(n, std::nullopt);
        item.values[c] = highest ? range->high : range->low;
        // The item's index is taken before the push, so it is the index the item is about to get.
        series.Add(at, *item.values[c], static_cast<std::int64_t>(view.items.size()));
        view.items.push_back(std::move(item));
      }
    }
    // Buckets of time with nothing kept leave a gap.
    series.breakGap = 1.5 * static_cast<double>(view.bucketWidth);
  }
}

// The samples of one kind, each kept where it carries a channel asked.
class SampleRead {
 public:
  // Holds references to the archive, the calibration and the view's channel list, so it must not
  // outlive `view`.
  SampleRead(ArchiveStore& archive, const Calibration& calibration, const HistoryView& view)
      : archive_(archive), calibration_(calibration), keys_(view.request.channels) {}

  std::optional<std::string> Records(HistoryRange range) {
    // A record's whole-second time also serves as its place on the axis.
    const auto failed = archive_.ReadWodRecords(SpanOf(range), [this](const ArchiveWodRecord& r) {
      Keep(Sample(r.time, static_cast<double>(r.time), r.source, false), r.counts,
           [&](ChannelKey key) { return Finite(WodSample(calibration_, r, key)); });
      return true;
    });
    return failed ? std::optional<std::string>(failed->text) : std::nullopt;
  }
  std::optional<std::string> Frames(HistoryRange range) {
    const auto failed = archive_.ReadFrames(SpanOf(range), [this](const ArchiveFrame& f) {
      const FrameSamples samples = KeptFrameSamples(f.bytes);
      // Returning true passes over this frame and keeps the read going.
      if (!SamplesSource(samples)) return true;
      // A frame at 1500123 ms gets time 1500 and place 1500.123.
      Keep(Sample(f.placeMs / 1000, static_cast<double>(f.placeMs) / 1000, f.source, true), f.bytes,
           [&](ChannelKey key) { return Finite(RudakSampleOf(samples, calibration_, key)); });
      return true;
    });
    return failed ? std::optional<std::string>(failed->text) : std::nullopt;
  }
  // Records and frames each come in time order: merged by place, records first.
  std::multimap<double, HistoryItem>& Merged() { return merged_; }

 private:
  static HistoryItem Sample(std::int64_t time, double place, std::int64_t source, bool frame) {
    HistoryItem item;
    item.time = time;
    item.place = place;
    item.source = source;
    item.frame = frame;
    return item;
  }
  // Fills values with one entry per asked channel in order, so values[c] matches series[c]. An
  // item with no value at all is dropped. Each source id is looked up in the archive once and
  // cached.
  template <class ValueOf>
  void Keep(HistoryItem item, ByteView bytes, ValueOf valueOf) {
    bool any = false;
    // The call comes before `|| any`, so every channel gets its entry even after one has a value.
    for (const ChannelKey key : keys_) any = item.values.emplace_back(valueOf(key)).has_value() || any;
    if (!any) return;
    item.bytes.assign(bytes.begin(), bytes.end());
    auto known = sources_.find(item.source);
    if (known == sources_.end()) {
      auto listed = archive_.SourceOf(item.source);
      auto* summary = std::get_if<ArchiveSourceSummary>(&listed);
      // A source the archive cannot list is cached as none and not asked about again.
      known = sources_.emplace(item.source, summary ? std::optional(*summary) : std::nullopt).first;
    }
    item.from = known->second;
    // A multimap puts equal keys after those already in it, so at a tie the records, read first,
    // stay ahead of the frames.
    merged_.emplace(item.place, std::move(item));
  }

  ArchiveStore& archive_;
  const Calibration& calibration_;
  const std::vector<ChannelKey>& keys_;
  std::map<std::int64_t, std::optional<ArchiveSourceSummary>> sources_;
  std::multimap<double, HistoryItem> merged_;
};

std::optional<std::string> ReadSamples(ArchiveStore& archive, const Calibration& calibration, HistoryView& view) {
  bool wod = false, rudak = false;
  // Only the kinds some channel asks for are read.
  for (const ChannelKey key : view.request.channels) (key.source == LimitSource::Wod ? wod : rudak) = true;
  SampleRead read(archive, calibration, view);
  if (wod)
    if (auto failed = read.Records(view.read)) return failed;
  if (rudak)
    if (auto failed = read.Frames(view.read)) return failed;
  // A series gets a point only where its channel has a value, but every item is kept.
  for (auto& [place, item] : read.Merged()) {
    const auto k = static_cast<std::int64_t>(view.items.size());
    for (std::size_t c = 0; c < view.series.size(); ++c)
      if (item.values[c]) view.series[c].Add(place, *item.values[c], k);
    view.items.push_back(std::move(item));
  }
  // Single samples have no bucket width, so each series' gap is set from its own x values.
  for (TimeSeries& series : view.series) series.breakGap = BreakGapOf(series.x);
  return std::nullopt;
}

}  // namespace

// The column width in seconds, with fewer than one column taken as one. The widest listed width
// that fits a column wins, whatever the list order. When none fits, entry 0 is used.
std::int64_t HistoryBucketWidth(HistoryRange range, int columns) {
  const double column = static_cast<double>(range.last - range.first) / std::max(columns, 1);
  std::int64_t chosen = kArchiveBucketWidths[0];
  for (const std::int64_t width : kArchiveBucketWidths)
    if (static_cast<double>(width) <= column) chosen = std::max(chosen, width);
  return chosen;
}

HistoryView ReadHistoryView(ArchiveStore& archive, BucketValues& values, const Calibration& calibration,
                            const HistoryRequest& request) {
  HistoryView view;
  view.request = request;
  view.read = ReadRange(request.range);
  view.series.resize(request.channels.size());
  // The view's own width decides: the stretch read either side is drawn only
  // once panned into view.
  view.bucketWidth = HistoryBucketWidth(request.range, request.columns);
  // Buckets are always read first, since their counts decide whether samples are read.
  auto buckets = ReadBuckets(archive, view);
  if (auto* failed = std::get_if<std::string>(&buckets)) {
    view.error = *failed;
    return view;
  }
  const BucketRead& read = std::get<BucketRead>(buckets);
  // A count equal to the limit still reads samples.
  if (read.samples > kHistorySampleLimit) {
    DrawBuckets(view, values, read);
    return view;
  }
  // A width of 0 marks the view as single samples.
  view.bucketWidth = 0;
  view.error = ReadSamples(archive, calibration, view);
  return view;
}

}  // namespace pindaro
