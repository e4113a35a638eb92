/*
 * Adapts the view read last to the graph core's feed calls. The channel list is fixed at
 * construction from the gauge choices: a list index maps to a key through keys_, while a view's
 * series and each item's values are found by that key's position in the view's own request, so a
 * channel the view did not read gives an empty series and no values. The range and view are set
 * from outside and only read here, and every call copes with no view yet. A point is either a row,
 * a record or frame named by its source's file, or a bucket end, named by width and sample count.
 */
#include "history/history_feed.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "core/time_axis.h"
#include "gauge/gauge_channels.h"

namespace pindaro {
namespace {

// Narrower than this a view shows nothing more: a record lies every few
// seconds.
constexpr double kNarrowestView = 10;

// Only '/' is taken as a separator; a path without one is returned whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The largest unit that divides exactly is used: 7200 gives "2 h", 90 gives "90 s".
std::string Duration(std::int64_t seconds) {
  if (seconds % 86400 == 0) return std::to_string(seconds / 86400) + " d";
  if (seconds % 3600 == 0) return std::to_string(seconds / 3600) + " h";
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
  return std::to_string(seconds) + " s";
}

}  // namespace

// The list's names keep the labels of this moment, while Description and Units read the
// calibration at each call.
HistoryFeed::HistoryFeed(const SharedState& state) : state_(state), keys_(GaugeChoices(state.calibration)) {
  for (const ChannelKey key : keys_)
    names_.push_back(ChannelKeyName(key) + "  " + GaugeChannelLabels(state.calibration, key).name);
}

int HistoryFeed::ChannelOf(ChannelKey key) const {
  const auto at = std::find(keys_.begin(), keys_.end(), key);
  // -1 when the key is not among the gauge choices.
  return at == keys_.end() ? -1 : static_cast<int>(at - keys_.begin());
}

const HistoryItem* HistoryFeed::ItemAt(std::int64_t item) const {
  // Null with no view or an index outside its items.
  if (!view_ || item < 0 || item >= static_cast<std::int64_t>(view_->items.size())) return nullptr;
  return &view_->items[static_cast<std::size_t>(item)];
}

const ArchiveSourceSummary* HistoryFeed::SourceOf(std::int64_t item) const {
  const HistoryItem* it = ItemAt(item);
  // Null too when the item carries no source.
  return it && it->from ? &*it->from : nullptr;
}

std::optional<std::size_t> HistoryFeed::Asked(int channel) const {
  if (!view_ || channel < 0 || channel >= static_cast<int>(keys_.size())) return std::nullopt;
  const auto& asked = view_->request.channels;
  // The key's first position in the request; series and item values are indexed by it, not by the
  // list index.
  const auto at = std::find(asked.begin(), asked.end(), Key(channel));
  if (at == asked.end()) return std::nullopt;
  return static_cast<std::size_t>(at - asked.begin());
}

// Every line offers the same full list.
std::vector<std::string> HistoryFeed::ListItems(int /*line*/) const { return names_; }
std::string HistoryFeed::Description(int channel) const {
  return GaugeChannelLabels(state_.calibration, Key(channel)).name;
}
std::string HistoryFeed::Units(int channel) const { return GaugeChannelLabels(state_.calibration, Key(channel)).units; }

TimeSeries HistoryFeed::Series(int channel, std::int64_t /*from*/) const {
  const std::optional<std::size_t> asked = Asked(channel);
  // An empty series for a channel the view did not read.
  return asked ? view_->series[*asked] : TimeSeries{};
}

std::int64_t HistoryFeed::ItemCount() const { return view_ ? static_cast<std::int64_t>(view_->items.size()) : 0; }

const ChannelLimits* HistoryFeed::Limits(int channel) const {
  const ChannelKey key = Key(channel);
  // Looked up in the calibration as it is now; may be null.
  return state_.calibration.gLimits.Find(key.source, key.channel);
}

GraphExtent HistoryFeed::Extent() const {
  // The span's ends as doubles; a zoom may not go narrower than kNarrowestView seconds.
  return {static_cast<double>(range_.first), static_cast<double>(range_.last), kNarrowestView, false};
}

std::array<std::string, 5> HistoryFeed::AxisLabels(double first, double last) const {
  return TimeAxisLabels(first, last);
}

std::optional<std::vector<GraphFeed::Tick>> HistoryFeed::AxisTicks(double first, double last) const {
  std::vector<Tick> ticks;
  // Always a list, empty when RoundTimeTicks gives none.
  for (const TimeTick& t : RoundTimeTicks(first, last)) ticks.push_back({t.at, t.label});
  return ticks;
}

// Buckets are listed channel by channel, not in time order: every item is
// looked at.
std::optional<GraphFeed::Item> HistoryFeed::ItemNear(double place) const {
  // A plain scan; on equal distance the earlier item is kept, as the test is strict.
  if (!view_ || view_->items.empty()) return std::nullopt;
  std::optional<Item> nearest;
  for (std::size_t k = 0; k < view_->items.size(); ++k) {
    const double at = view_->items[k].place;
    if (!nearest || std::fabs(at - place) < std::fabs(nearest->place - place))
      nearest = Item{static_cast<std::int64_t>(k), at};
  }
  return nearest;
}

std::string HistoryFeed::ItemTime(std::int64_t item) const {
  const HistoryItem* it = ItemAt(item);
  // Empty text for an item out of range.
  return it ? IsoUtcText(it->time) : std::string();
}

std::string HistoryFeed::ItemName(std::int64_t item) const {
  const HistoryItem* it = ItemAt(item);
  if (!it) return {};
  // A positive width marks a bucket's end: width 3600, highest, count 12 reads "Highest of 1 h (12
  // samples)".
  if (it->width > 0)
    return std::string(it->highest ? "Highest" : "Lowest") + " of " + Duration(it->width) + " (" +
           std::to_string(it->count) + " samples)";
  const ArchiveSourceSummary* source = SourceOf(item);
  // A row whose source is not known shows "?".
  const std::string from = source ? BaseName(source->name) : std::string("?");
  return (it->frame ? "Frame of " : "Record of ") + from;
}

std::optional<double> HistoryFeed::Value(int channel, std::int64_t item) const {
  const HistoryItem* it = ItemAt(item);
  const std::optional<std::size_t> asked = Asked(channel);
  // None when the item, the channel's place in the request or its value slot is missing.
  if (!it || !asked || *asked >= it->values.size()) return std::nullopt;
  return it->values[*asked];
}

std::string HistoryFeed::ValueText(int channel, double value) const {
  return ChannelValueText(Key(channel).source, value);
}

std::optional<UserMessage> HistoryFeed::SaveRange(const std::vector<int>& /*channels*/, double /*first*/,
                                                  double /*last*/, const std::string& /*path*/) const {
  // Always a message pointing to the command-line query; nothing is written.
  return UserMessage{"The values kept are written by \"pindaro-cli archive query\".", "Pindaro History"};
}

}  // namespace pindaro
