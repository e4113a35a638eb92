/*
 * Feeds the graph the channels of RUDAK units A and B of the loaded capture. Channel numbers run
 * over A's rows and then B's, and ChannelOf splits a number into a unit and a row. Every value
 * goes through RudakValueOf with the shared calibration. RudakGraphFeed keeps a time-ordered index
 * of the timed frames, which Grow extends with the frames stored since its last read; Extent, the
 * axis ticks and ItemNear search that index. Series are rebuilt from the stored frames on each
 * request by RudakSeriesOf. The feed holds a reference to the state, so it always reads the store
 * as it is now.
 */
#include "tlm/rudak_graph_feed.h"

#include <algorithm>
#include <cmath>

#include "calibration/conversion.h"
#include "core/time_axis.h"
#include "tlm/frame_samples.h"
#include "tlm/rudak_csv.h"
#include "tlm/rudak_decoders.h"
#include "tlm/rudak_frames.h"

namespace pindaro {
namespace {

// The total count of A and B channels, numbered A first.
constexpr int kChannels = Calibration::kRudakARows + Calibration::kRudakBRows;

struct Channel {
  RudakUnit unit;
  int row;
};
Channel ChannelOf(int k) {
  // Channel 70, per the header's numbering with B00 at 63, is unit B row 7.
  return k < Calibration::kRudakARows ? Channel{RudakUnit::A, k} : Channel{RudakUnit::B, k - Calibration::kRudakARows};
}

// Channel k's value in frame `frame`, when the frame is of its unit and
// carries it: raw counts where no calibration row gives the channel.
std::optional<double> ChannelValue(const SharedState& state, int k, std::int64_t frame) {
  const Channel c = ChannelOf(k);
  const SamplesAt samples(state.loaded, frame);
  // A frame of the other unit, or of no RUDAK unit, gives no value for this channel.
  if (samples->unit != c.unit) return std::nullopt;
  const RudakSample* s = samples->Of(c.row);
  if (s == nullptr) return std::nullopt;
  const double v = RudakValueOf(state.calibration, c.unit, c.row, s->Low(), s->High()).value;
  // An infinite or NaN result has no place on the graph.
  return std::isfinite(v) ? v : std::optional<double>();
}

class RudakGraphFeed final : public GraphFeed {
 public:
  explicit RudakGraphFeed(const SharedState& state) : state_(state) {
    for (int k = 0; k < kChannels; ++k) {
      const Channel c = ChannelOf(k);
      names_.push_back(RudakColumnName(state.calibration, c.unit, c.row));
    }
    // The first Grow reads every frame already stored.
    Grow();
  }

  std::vector<std::string> ListItems(int) const override { return names_; }
  std::string Description(int channel) const override {
    const Channel c = ChannelOf(channel);
    const RudakCoeffRecord& row = *RudakTableRow(state_.calibration, c.unit, c.row);
    std::string name(RudakUnitLetter(c.unit));
    // The row is written as two digits, so row 7 of A reads "A07".
    name += static_cast<char>('0' + c.row / 10);
    name += static_cast<char>('0' + c.row % 10);
    // A calibrated row with a description gives "A07 description", one without a description gives
    // "A07", and an uncalibrated row gives "A07 raw".
    return row.Loaded && !row.Description.empty() ? name + " " + row.Description : name + (row.Loaded ? "" : " raw");
  }
  std::string Units(int channel) const override {
    const Channel c = ChannelOf(channel);
    const RudakCoeffRecord& row = *RudakTableRow(state_.calibration, c.unit, c.row);
    // An uncalibrated row shows raw counts, so it has no units.
    return row.Loaded ? row.Units : std::string();
  }
  TimeSeries Series(int channel, std::int64_t from) const override { return RudakSeries(state_, channel, from); }
  std::vector<TimeSeries> SeriesOf(const std::vector<int>& channels, std::int64_t from) const override {
    return RudakSeriesOf(state_, channels, from);
  }
  std::int64_t ItemCount() const override { return state_.loaded.gRecordCount(); }
  const ChannelLimits* Limits(int channel) const override {
    const Channel c = ChannelOf(channel);
    return state_.calibration.gLimits.Find(c.unit == RudakUnit::A ? LimitSource::A : LimitSource::B, c.row);
  }

  GraphExtent Extent() const override {
    // With no timed frame, the extent falls back to 0..0.
    if (times_.empty()) return {0, 0, 1, false};
    return {times_.front().first, times_.back().first, 1, false};
  }
  std::array<std::string, 5> AxisLabels(double first, double last) const override {
    if (times_.empty()) return {};
    return TimeAxisLabels(first, last);
  }
  // A pass lasts minutes: its quarter points fall on odd seconds, which a
  // label to the minute would misstate; round times are labelled where they lie.
  std::optional<std::vector<Tick>> AxisTicks(double first, double last) const override {
    std::vector<Tick> ticks;
    if (times_.empty()) return ticks;
    for (TimeTick& t : RoundTimeTicks(first, last)) ticks.push_back({t.at, std::move(t.label)});
    return ticks;
  }
  std::optional<Item> ItemNear(double place) const override {
    if (times_.empty()) return std::nullopt;
    // The pair with -1 sorts before every entry at the same time, so this finds the first entry at
    // or after place.
    auto at = std::lower_bound(times_.begin(), times_.end(), std::pair{place, std::int64_t{-1}});
    // A place past the last time takes the last entry.
    if (at == times_.end()) --at;
    if (at != times_.begin()) {
      auto before = std::prev(at);
      while (before != times_.begin() && std::prev(before)->first == before->first) --before;
      // A tie goes to the earlier time: with times 10 and 20, place 15 picks 10.
      if (place - before->first <= at->first - place) at = before;
    }
    return Item{at->second, at->first};
  }
  std::string ItemTime(std::int64_t item) const override {
    const std::optional<std::int32_t> at = FrameSeconds(state_.loaded.Record(item));
    // A frame without a time gives empty text.
    return at ? IsoUtcText(*at) : std::string();
  }
  // Frames are named from 1.
  std::string ItemName(std::int64_t item) const override { return "Frame " + std::to_string(item + 1); }
  std::optional<double> Value(int channel, std::int64_t item) const override {
    return ChannelValue(state_, channel, item);
  }
  std::string ValueText(int channel, double value) const override {
    // The text form follows the unit the channel number falls in.
    return ChannelValueText(channel < Calibration::kRudakARows ? LimitSource::A : LimitSource::B, value);
  }

  std::optional<UserMessage> SaveRange(const std::vector<int>&, double first, double last,
                                       const std::string& path) const override {
    // Writes the capture's CSV cut to the times first..last.
    return WriteRudakCsv(state_, path, {}, TimeRange{first, last});
  }
  std::string RangeFileName() const override { return RudakCsvPath(state_.loaded.gInputFileName); }
  std::string Status() const override {
    // No status while every RUDAK frame has a time.
    if (untimed_ == 0) return {};
    return std::to_string(untimed_) +
           (untimed_ == 1 ? " frame holds no time and is left out" : " frames hold no time and are left out");
  }

  bool Grow() override {
    const std::int64_t count = state_.loaded.gRecordCount();
    // False tells the caller that no frame was added.
    if (count <= read_) return false;
    const auto old = static_cast<std::ptrdiff_t>(times_.size());
    for (std::int64_t k = read_; k < count; ++k) {
      const SamplesAt samples(state_.loaded, k);
      // Frames of no RUDAK unit are neither placed nor counted as untimed.
      if (!samples->unit) continue;
      if (samples->seconds)
        times_.emplace_back(*samples->seconds, k);
      else
        ++untimed_;
    }
    // Each frame is read once: the next Grow starts after the last frame read here.
    read_ = count;
    // Frames mostly come in time order: the new ones are put in order and
    // merged with the rest only where they reach back.
    const auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(times_.begin() + old, times_.end(), earlier);
    // With old times ending at 100, new times 101 and 105 need no merge, while a new 98 does.
    if (old > 0 && old < static_cast<std::ptrdiff_t>(times_.size()) &&
        times_[static_cast<std::size_t>(old)].first < times_[static_cast<std::size_t>(old) - 1].first)
      std::inplace_merge(times_.begin(), times_.begin() + old, times_.end(), earlier);
    return true;
  }
  bool Readable() const override { return state_.loaded.HasTlmData(); }

 private:
  const SharedState& state_;
  std::vector<std::string> names_;
  std::vector<std::pair<double, std::int64_t>> times_;  // every timed RUDAK frame, in time order
  std::int64_t read_ = 0;                               // frames read so far
  // RUDAK frames left out for want of a time, reported by Status.
  std::int64_t untimed_ = 0;
};

}  // namespace

TimeSeries RudakSeries(const SharedState& state, int channel, std::int64_t from) {
  // One channel goes through the same path as several.
  return std::move(RudakSeriesOf(state, {channel}, from).front());
}

std::vector<TimeSeries> RudakSeriesOf(const SharedState& state, const std::vector<int>& channels, std::int64_t from) {
  std::vector<TimeSeries> all(channels.size());
  const std::int64_t count = state.loaded.gRecordCount();
  // A negative start reads from frame 0.
  for (std::int64_t k = std::max<std::int64_t>(from, 0); k < count; ++k) {
    const SamplesAt samples(state.loaded, k);
    // Frames without a RUDAK unit, a time or any channel add nothing.
    if (!samples->unit || !samples->seconds || samples->channels.empty()) continue;
    const std::int32_t at = *samples->seconds;
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const Channel c = ChannelOf(channels[i]);
      // A requested channel of the other unit gets nothing from this frame.
      if (c.unit != *samples->unit) continue;
      const RudakSample* s = samples->Of(c.row);
      if (s == nullptr) continue;
      const double v = RudakValueOf(state.calibration, c.unit, c.row, s->Low(), s->High()).value;
      // Each point keeps its frame index beside its time and value.
      if (std::isfinite(v)) all[i].Add(at, v, k);
    }
  }
  for (TimeSeries& series : all) {
    series.Sort();
    // The gap that breaks a line is taken from the sorted times.
    series.breakGap = BreakGapOf(series.x);
  }
  return all;
}

std::unique_ptr<GraphFeed> MakeRudakGraphFeed(const SharedState& state) {
  return std::make_unique<RudakGraphFeed>(state);
}

}  // namespace pindaro
