// What a graph draws from, whatever the data: the channels a trace can show
// and, for each, its time series; the axis the series lie along, its extent
// and its labels; the record or frame at a place on it. WOD files and
// captures each give one, and the graph window and `pindaro-cli plot` read
// nothing else, so both kinds are drawn by the same code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/limits.h"
#include "core/messages.h"
#include "core/time_series.h"

namespace pindaro {

// Where a view of the axis may go: the data's first and last place, the
// narrowest view, and whether a view begins and ends on whole units
// (records).
struct GraphExtent {
  double first = 0;
  double last = 0;
  double minWidth = 1;
  bool whole = false;
  // Wide enough to explore: two records, or two moments apart.
  bool Explorable() const { return last - first >= minWidth; }
};

class GraphFeed {
 public:
  virtual ~GraphFeed() = default;

  // The items of list `line` (0..4); item k of every list is channel k.
  virtual std::vector<std::string> ListItems(int line) const = 0;
  // What channel k's parameter and units labels show.
  virtual std::string Description(int channel) const = 0;
  virtual std::string Units(int channel) const = 0;
  // Channel k's points from the records or frames `from` .. ItemCount() - 1.
  virtual TimeSeries Series(int channel, std::int64_t from) const = 0;
  // The same for several channels at once, in their order: one pass over the
  // data where a feed can read them together.
  virtual std::vector<TimeSeries> SeriesOf(const std::vector<int>& channels, std::int64_t from) const {
    std::vector<TimeSeries> all;
    for (const int channel : channels) all.push_back(Series(channel, from));
    return all;
  }
  // The records or stored frames loaded now.
  virtual std::int64_t ItemCount() const = 0;
  virtual const ChannelLimits* Limits(int channel) const = 0;

  // Over all the data, whatever channels are chosen.
  virtual GraphExtent Extent() const = 0;
  // lblX(0) .. lblX(4): the start of `first .. last`, its quarter points and
  // its end.
  virtual std::array<std::string, 5> AxisLabels(double first, double last) const = 0;
  // The ticks between the ends at places of their own, each with its label,
  // in place of the quarter points' labels of AxisLabels; none: the quarter
  // points are the ticks.
  struct Tick {
    double place;
    std::string label;
  };
  virtual std::optional<std::vector<Tick>> AxisTicks(double /*first*/, double /*last*/) const { return std::nullopt; }
  // The record or frame nearest `place`, and its own place; none without any.
  struct Item {
    std::int64_t index;
    double place;
  };
  virtual std::optional<Item> ItemNear(double place) const = 0;
  // Its time as ISO 8601 UTC, its name ("Record 5", "Frame 5"), and channel
  // k's value in it (none when it does not carry the channel).
  virtual std::string ItemTime(std::int64_t item) const = 0;
  virtual std::string ItemName(std::int64_t item) const = 0;
  virtual std::optional<double> Value(int channel, std::int64_t item) const = 0;
  // A value of channel k as the windows print the channel's values
  // (ChannelValueText); a WOD channel's by default.
  virtual std::string ValueText(int /*channel*/, double value) const {
    return ChannelValueText(LimitSource::Wod, value);
  }

  // The channels' CSV for the records or frames between two places, in the
  // form the data's export writes; nothing on success.
  virtual std::optional<UserMessage> SaveRange(const std::vector<int>& channels, double first, double last,
                                               const std::string& path) const = 0;
  // A default name for that file, beside the data.
  virtual std::string RangeFileName() const = 0;
  // What the window's status says of the data: what could not be drawn.
  virtual std::string Status() const { return {}; }

  // Reads what was added to the loaded data since; true when anything was. A
  // feed reads one load: another load needs a new feed.
  virtual bool Grow() { return false; }
  // Whether the loaded data is of the kind the feed reads.
  virtual bool Readable() const = 0;
};

}  // namespace pindaro
