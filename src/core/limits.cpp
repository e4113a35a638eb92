/*
 * Judges a value against a channel's limits and renders levels, limits and channel values as text.
 * LimitsTable holds at most one ChannelLimits per channel of each source in fixed arrays: Set
 * fills a slot once, Find reads it, and count_ tallies the filled slots.
 */
#include "core/limits.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"

namespace pindaro {

std::string_view LevelName(LimitLevel level) {
  switch (level) {
    case LimitLevel::Ok: return "ok";
    case LimitLevel::YellowLow: return "yellow-low";
    case LimitLevel::YellowHigh: return "yellow-high";
    case LimitLevel::RedLow: return "red-low";
    case LimitLevel::RedHigh: return "red-high";
  }
  return "ok";
}

// Red is tested before yellow on each side, so with red-low -10 and yellow-low -5, -12 gives
// RedLow and -7 YellowLow. Comparisons are strict, and a NaN passes none of them, so it comes out
// Ok.
LimitLevel ChannelLimits::Level(double value) const {
  if (redLow && value < *redLow) return LimitLevel::RedLow;
  if (yellowLow && value < *yellowLow) return LimitLevel::YellowLow;
  if (redHigh && value > *redHigh) return LimitLevel::RedHigh;
  if (yellowHigh && value > *yellowHigh) return LimitLevel::YellowHigh;
  return LimitLevel::Ok;
}

std::string_view LevelMarker(LimitLevel level) {
  switch (level) {
    case LimitLevel::Ok: return "";
    case LimitLevel::YellowLow: return "\u25BC";
    case LimitLevel::YellowHigh: return "\u25B2";
    case LimitLevel::RedLow: return "\u25BC\u25BC";
    case LimitLevel::RedHigh: return "\u25B2\u25B2";
  }
  return "";
}

std::string LimitsText(const ChannelLimits& limits) {
  std::string text;
  // Adds each limit that is present with its name, comma-separated; an absent side adds nothing.
  const auto add = [&text](const char* name, const std::optional<double>& limit) {
    if (!limit) return;
    if (!text.empty()) text += ", ";
    text += name;
    text += ' ';
    text += PlainForm(*limit);
  };
  add("red-low", limits.redLow);
  add("yellow-low", limits.yellowLow);
  add("yellow-high", limits.yellowHigh);
  add("red-high", limits.redHigh);
  return text.empty() ? "none" : text;
}

std::string LevelNote(LimitLevel level, const ChannelLimits& limits) {
  return std::string(LevelName(level)) + " (limits: " + LimitsText(limits) + ")";
}

std::string ChannelValueText(LimitSource source, double value) {
  // Beyond this the decimals are no longer held and the scaling could overflow.
  constexpr double kRounded = 1e12;
  // Infinite, NaN or very large values are printed unrounded, as a float outside WOD.
  if (!std::isfinite(value) || std::fabs(value) >= kRounded)
    return source == LimitSource::Wod ? PlainForm(value) : PlainForm(static_cast<float>(value));
  // Rounds to four decimals for WOD and three otherwise: 1.23456 gives 1.2346 as WOD, and 1.235,
  // held as a float, from A or B.
  if (source == LimitSource::Wod) return PlainForm(std::round(value * 1e4) / 1e4);
  return PlainForm(static_cast<float>(std::round(value * 1e3) / 1e3));
}

std::string_view SourceName(LimitSource source) {
  switch (source) {
    case LimitSource::Wod: return "WOD";
    case LimitSource::A: return "A";
    case LimitSource::B: return "B";
  }
  return "WOD";
}

int LimitsTable::Channels(LimitSource source) {
  switch (source) {
    case LimitSource::Wod: return kWodChannels;
    case LimitSource::A: return kAChannels;
    case LimitSource::B: return kBChannels;
  }
  return 0;
}

const ChannelLimits* LimitsTable::Find(LimitSource source, int channel) const {
  if (channel < 0 || channel >= Channels(source)) return nullptr;
  const auto k = static_cast<std::size_t>(channel);
  // Anything but WOD or A reads b_, whose range Channels checked above.
  const std::optional<ChannelLimits>& slot = source == LimitSource::Wod ? wod_[k]
                                             : source == LimitSource::A ? a_[k]
                                                                        : b_[k];
  return slot ? &*slot : nullptr;
}

bool LimitsTable::Set(LimitSource source, int channel, const ChannelLimits& limits) {
  // A second Set for a channel is refused, so its first limits stay and count_ counts each channel
  // once.
  if (channel < 0 || channel >= Channels(source) || Find(source, channel) != nullptr) return false;
  const auto k = static_cast<std::size_t>(channel);
  (source == LimitSource::Wod ? wod_[k] : source == LimitSource::A ? a_[k] : b_[k]) = limits;
  ++count_;
  return true;
}

bool LimitsTable::AnyLimit() const {
  const auto any = [](const std::optional<ChannelLimits>& slot) {
    // A slot set with no side given counts for size() but not here.
    return slot && (slot->redLow || slot->yellowLow || slot->yellowHigh || slot->redHigh);
  };
  return std::ranges::any_of(wod_, any) || std::ranges::any_of(a_, any) || std::ranges::any_of(b_, any);
}

}  // namespace pindaro
