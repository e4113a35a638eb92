/*
 * Adapts SharedState's loaded WOD records to the GraphFeed interface, through a private class that
 * only MakeWodGraphFeed creates. The feed keeps a reference to the state and reads it on every
 * call. The one exception is the list texts, which are copied once at construction. Places, items
 * and records all share one numbering: record k sits at place k. Values, labels, limits and CSV
 * export are passed to helpers that take the state.
 */
#include "graph/wod_graph_feed.h"

#include <cmath>

#include "core/text.h"
#include "graph/graph_data.h"
#include "graph/graph_limits.h"
#include "wod/tidy_csv.h"

namespace pindaro {
namespace {

class WodGraphFeed final : public GraphFeed {
 public:
  // `items_` is built once, so the lists reflect the state as it was when the feed was made.
  explicit WodGraphFeed(const SharedState& state) : state_(state), items_(MakeGraphListItems(state)) {}

  std::vector<std::string> ListItems(int line) const override { return line == 0 ? items_.descriptions : items_.hex; }
  std::string Description(int channel) const override { return GraphItemLabels(state_, channel).description; }
  std::string Units(int channel) const override { return GraphItemLabels(state_, channel).units; }
  TimeSeries Series(int channel, std::int64_t from) const override {
    TimeSeries series;
    series.y = LineValues(state_, channel);
    // With `from` 0 only `y` is filled. With a later start, x and item carry the record numbers.
    // For example, 10 records from 4 give 6 values at places 4 .. 9. A start at or past the count
    // empties y and adds no places.
    if (from > 0) {
      // Records lie at their numbers: a later part keeps its places.
      series.y.erase(series.y.begin(), series.y.begin() + std::min<std::int64_t>(from, ItemCount()));
      for (std::int64_t k = from; k < ItemCount(); ++k) series.x.push_back(static_cast<double>(k));
      for (std::int64_t k = from; k < ItemCount(); ++k) series.item.push_back(k);
    }
    return series;
  }
  std::int64_t ItemCount() const override { return state_.loaded.gRecordCount(); }
  const ChannelLimits* Limits(int channel) const override { return GraphItemLimits(state_, channel); }

  GraphExtent Extent() const override {
    const std::int64_t count = state_.loaded.gRecordCount();
    // With 0 or 1 records the extent is the single place 0.
    return {0, static_cast<double>(std::max<std::int64_t>(count - 1, 0)), 1, true};
  }
  // The end label stands one interval after the last record shown.
  std::array<std::string, 5> AxisLabels(double first, double last) const override {
    const LoadedData& loaded = state_.loaded;
    const auto from = static_cast<std::int64_t>(std::llround(first));
    // With two or more records, the count covers the rounded span inclusively. For example, first
    // 2.4 and last 7.6 give from 2 and count 7 - 2 + 1 = 6.
    const std::int64_t count = loaded.gRecordCount() >= 2 ? std::llround(last) - from + 1 : loaded.gRecordCount();
    return GraphTimeLabels(WodRecordTime(loaded.gStartTime, loaded.gCollInterval, from),
                           static_cast<std::int32_t>(count), loaded.gCollInterval);
  }
  std::optional<Item> ItemNear(double place) const override {
    const std::int64_t count = state_.loaded.gRecordCount();
    if (count < 1) return std::nullopt;
    // A place rounds to the nearest record and is held within the file. For example, -3 gives
    // record 0, and 5.5 gives record 6.
    const auto record = std::clamp<std::int64_t>(std::llround(place), 0, count - 1);
    return Item{record, static_cast<double>(record)};
  }
  std::string ItemTime(std::int64_t item) const override { return IsoUtcText(WodRecordSeconds(state_.loaded, item)); }
  // Records are named from 1, while items count from 0.
  std::string ItemName(std::int64_t item) const override { return "Record " + std::to_string(item + 1); }
  std::optional<double> Value(int channel, std::int64_t item) const override {
    return LineValue(state_, channel, item);
  }

  std::optional<UserMessage> SaveRange(const std::vector<int>& channels, double first, double last,
                                       const std::string& path) const override {
    TidyOptions options;
    // List item k stands for record position k + 1, so each channel is shifted to its position.
    for (const int channel : channels) options.positions.push_back(channel + 1);
    // The view's ends are rounded to whole record numbers for the export.
    options.firstRecord = std::llround(first);
    options.lastRecord = std::llround(last);
    return WriteTidyCsv(state_, options, path);
  }
  std::string RangeFileName() const override { return TidyCsvPath(state_.loaded.gInputFileName, ','); }

  // The feed can be read only while WOD data is loaded.
  bool Readable() const override { return state_.loaded.HasWodData(); }

 private:
  const SharedState& state_;
  GraphListItems items_;
};

}  // namespace

std::unique_ptr<GraphFeed> MakeWodGraphFeed(const SharedState& state) { return std::make_unique<WodGraphFeed>(state); }

}  // namespace pindaro
