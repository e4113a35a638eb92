// Each limited channel's level followed through one file, record by record or
// frame by frame: what a check reports (the changes of level) and sums up (how
// long each channel spent at each level).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/limits.h"

namespace pindaro {

inline constexpr std::size_t kLimitLevels = 5;

// A change of a channel's level, where it happened.
struct LimitChange {
  std::int64_t number = 0;                    // the record, or the stored frame, counted from 1
  std::optional<std::int64_t> unixSeconds{};  // its time; none when a frame holds none
  LimitSource source = LimitSource::Wod;
  int channel = 0;
  std::string_view value;  // the value in plain form; holds during the call only
  LimitLevel level = LimitLevel::Ok;
};
using LimitChangeFn = std::function<void(const LimitChange&)>;

// How many records or frames one channel spent at each level.
struct LimitTally {
  LimitSource source = LimitSource::Wod;
  int channel = 0;
  std::array<std::int64_t, kLimitLevels> counts{};  // by LimitLevel

  std::int64_t At(LimitLevel level) const { return counts[static_cast<std::size_t>(level)]; }
  std::int64_t Total() const;
};

// One file's watch: a new file starts a new one, so that a channel's first
// value in it is judged afresh.
class LimitWatch {
 public:
  explicit LimitWatch(const LimitsTable& limits) : limits_(limits) {}

  const LimitsTable& limits() const { return limits_; }

  // Counts one value of the channel at `level`. True when the level is a
  // change to report: the channel's first level when it is not ok, after that
  // any level unlike the one before. A channel out of range is ignored.
  bool Enter(LimitSource source, int channel, LimitLevel level) {
    const int k = SlotOf(source, channel);
    if (k < 0) return false;
    Slot& slot = slots_[static_cast<std::size_t>(k)];
    ++slot.counts[static_cast<std::size_t>(level)];
    entered_ = true;
    const bool change = slot.level ? *slot.level != level : level != LimitLevel::Ok;
    slot.level = level;
    if (level != LimitLevel::Ok) slot.leftOk = leftOk_ = true;
    return change;
  }

  // The channels whose level was ever other than ok, WOD first, then A and B,
  // each by channel number.
  std::vector<LimitTally> LeftOk() const;
  bool AnyLeftOk() const { return leftOk_; }
  // Whether any value was counted at all.
  bool AnyEntered() const { return entered_; }

 private:
  static constexpr int kSlots = LimitsTable::kWodChannels + LimitsTable::kAChannels + LimitsTable::kBChannels;
  // Here, as Enter runs for every value of a file.
  static int SlotOf(LimitSource source, int channel) {
    switch (source) {
      case LimitSource::Wod: return channel >= 0 && channel < LimitsTable::kWodChannels ? channel : -1;
      case LimitSource::A:
        return channel >= 0 && channel < LimitsTable::kAChannels ? LimitsTable::kWodChannels + channel : -1;
      case LimitSource::B:
        return channel >= 0 && channel < LimitsTable::kBChannels
                   ? LimitsTable::kWodChannels + LimitsTable::kAChannels + channel
                   : -1;
    }
    return -1;
  }

  struct Slot {
    std::optional<LimitLevel> level;  // none before the channel's first value
    bool leftOk = false;
    std::array<std::int64_t, kLimitLevels> counts{};
  };

  const LimitsTable& limits_;
  std::array<Slot, kSlots> slots_{};
  bool leftOk_ = false;
  bool entered_ = false;
};

}  // namespace pindaro
