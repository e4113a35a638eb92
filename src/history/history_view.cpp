#include "history/history_view.h"

#include <algorithm>
#include <map>

#include "history/history_values.h"

namespace pindaro {
namespace {

// The stretch read on either side of the view, as a share of its width: a
// pan by less shows what was read while the next read runs.
constexpr std::int64_t kSideShare = 2;  // half the width

HistoryRange ReadRange(HistoryRange view) {
  const std::int64_t side = (view.last - view.first) / kSideShare;
  return {view.first - side, view.last + side};
}

struct BucketRead {
  std::vector<std::vector<HistoryBucket>> of;  // each channel's
  std::int64_t samples = 0;                     // the most any channel has
};

std::variant<BucketRead, std::string> ReadBuckets(HistoryArchive& archive, const HistoryView& view) {
  BucketRead read;
  for (const ChannelKey key : view.request.channels) {
    std::vector<HistoryBucket>& buckets = read.of.emplace_back();
    std::int64_t samples = 0;
    const auto failed = archive.Buckets(key, view.bucketWidth, view.read, [&](const HistoryBucket& b) {
      buckets.push_back(b);
      samples += b.count;
      return true;
    });
    if (failed) return *failed;
    read.samples = std::max(read.samples, samples);
  }
  return read;
}

void DrawBuckets(HistoryView& view, const Calibration& calibration, const BucketRead& read) {
  const std::size_t n = view.request.channels.size();
  for (std::size_t c = 0; c < n; ++c) {
    TimeSeries& series = view.series[c];
    const BucketValues values(calibration, view.request.channels[c]);
    for (const HistoryBucket& b : read.of[c]) {
      const auto range = values.Range(b.rawMin, b.rawMax);
      if (!range) continue;
      // Both ends at the bucket's middle: the column it falls in spans them.
      const double at = static_cast<double>(b.start) + static_cast<double>(b.width) / 2;
      for (const bool highest : {false, true}) {
        HistoryItem item{.time = b.start, .width = b.width, .count = b.count, .highest = highest};
        item.values.assign(n, std::nullopt);
        item.values[c] = highest ? range->second : range->first;
        series.Add(at, *item.values[c], static_cast<std::int64_t>(view.items.size()));
        view.items.push_back(std::move(item));
      }
    }
    // Buckets of time with nothing kept leave a gap.
    series.breakGap = 1.5 * static_cast<double>(view.bucketWidth);
  }
}

std::optional<std::string> ReadSamples(HistoryArchive& archive, const Calibration& calibration, HistoryView& view) {
  const std::size_t n = view.request.channels.size();
  // Records and frames each in time order: merged by time, records first.
  std::multimap<std::int64_t, HistoryItem> merged;
  std::map<std::int64_t, std::optional<ArchiveSourceSummary>> sources;
  for (const bool frames : {false, true}) {
    bool wanted = false;
    for (const ChannelKey key : view.request.channels) wanted = wanted || (key.source != LimitSource::Wod) == frames;
    if (!wanted) continue;
    const auto failed = archive.Rows(view.read, frames, [&](const HistoryRow& row) {
      HistoryItem item{.time = row.time, .source = row.source, .frame = row.frame};
      item.values.resize(n);
      bool any = false;
      for (std::size_t c = 0; c < n; ++c) {
        item.values[c] = HistoryValue(calibration, view.request.channels[c], row);
        any = any || item.values[c].has_value();
      }
      if (!any) return true;
      item.bytes.assign(row.bytes.begin(), row.bytes.end());
      const auto known = sources.find(row.source);
      item.from = known != sources.end() ? known->second : (sources[row.source] = archive.SourceOf(row.source));
      merged.emplace(row.time, std::move(item));
      return true;
    });
    if (failed) return failed;
  }
  for (auto& [time, item] : merged) {
    const auto k = static_cast<std::int64_t>(view.items.size());
    for (std::size_t c = 0; c < n; ++c)
      if (item.values[c]) view.series[c].Add(static_cast<double>(time), *item.values[c], k);
    view.items.push_back(std::move(item));
  }
  for (TimeSeries& series : view.series) series.breakGap = BreakGapOf(series.x);
  return std::nullopt;
}

}  // namespace

std::int64_t HistoryBucketWidth(HistoryRange range, int columns, const std::vector<std::int64_t>& widths) {
  if (widths.empty()) return 0;
  const double column = static_cast<double>(range.last - range.first) / std::max(columns, 1);
  std::int64_t chosen = widths.front();
  for (const std::int64_t width : widths)
    if (static_cast<double>(width) <= column) chosen = std::max(chosen, width);
  return chosen;
}

HistoryView ReadHistoryView(HistoryArchive& archive, const Calibration& calibration, const HistoryRequest& request) {
  HistoryView view{.request = request, .read = ReadRange(request.range)};
  view.series.resize(request.channels.size());
  view.bucketWidth = HistoryBucketWidth(view.read, request.columns, archive.BucketWidths());
  if (view.bucketWidth > 0) {
    auto buckets = ReadBuckets(archive, view);
    if (auto* failed = std::get_if<std::string>(&buckets)) {
      view.error = *failed;
      return view;
    }
    const BucketRead& read = std::get<BucketRead>(buckets);
    if (read.samples > kHistorySampleLimit) {
      DrawBuckets(view, calibration, read);
      return view;
    }
  }
  view.bucketWidth = 0;
  view.error = ReadSamples(archive, calibration, view);
  return view;
}

}  // namespace pindaro
