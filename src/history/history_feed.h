// The History window's feed: the graph core's view (core/graph_feed.h) of
// what the archive keeps. Its channels are every channel a gauge can show,
// listed by key and name ("WOD:28  Battery Temp", "A:5  Bus voltage"); its
// axis is UTC time over the span chosen; its points are those of the view
// read last (history_view.h), records and frames or buckets' ends.
#pragma once

#include <memory>

#include "core/channel_key.h"
#include "core/graph_feed.h"
#include "core/shared_state.h"
#include "history/history_view.h"

namespace pindaro {

class HistoryFeed final : public GraphFeed {
 public:
  // Reads the calibration of `state` (which must outlive it) as it is at
  // each call, so values follow the coefficients loaded now.
  explicit HistoryFeed(const SharedState& state);

  // The channel of list item k, and the item of a key (-1: not listed).
  ChannelKey Key(int channel) const { return keys_[static_cast<std::size_t>(channel)]; }
  int ChannelOf(ChannelKey key) const;
  // What is drawn: the span's range and the view read last.
  void SetRange(HistoryRange range) { range_ = range; }
  void SetView(std::shared_ptr<const HistoryView> view) { view_ = std::move(view); }
  const HistoryView* View() const { return view_.get(); }
  const HistoryItem* ItemAt(std::int64_t item) const;
  // The source that brought an item; none for a bucket.
  const ArchiveSourceSummary* SourceOf(std::int64_t item) const;

  std::vector<std::string> ListItems(int line) const override;
  std::string Description(int channel) const override;
  std::string Units(int channel) const override;
  TimeSeries Series(int channel, std::int64_t from) const override;
  std::int64_t ItemCount() const override;
  const ChannelLimits* Limits(int channel) const override;
  GraphExtent Extent() const override;
  std::array<std::string, 5> AxisLabels(double first, double last) const override;
  std::optional<std::vector<Tick>> AxisTicks(double first, double last) const override;
  std::optional<Item> ItemNear(double place) const override;
  std::string ItemTime(std::int64_t item) const override;
  std::string ItemName(std::int64_t item) const override;
  std::optional<double> Value(int channel, std::int64_t item) const override;
  std::string ValueText(int channel, double value) const override;
  std::optional<UserMessage> SaveRange(const std::vector<int>& channels, double first, double last,
                                       const std::string& path) const override;
  std::string RangeFileName() const override { return "history.csv"; }
  bool Readable() const override { return true; }

 private:
  // The place of channel k in the view's request; none when not read.
  std::optional<std::size_t> Asked(int channel) const;

  const SharedState& state_;
  std::vector<ChannelKey> keys_;
  std::vector<std::string> names_;
  HistoryRange range_;
  std::shared_ptr<const HistoryView> view_;
};

}  // namespace pindaro
