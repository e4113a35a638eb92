// When a station received each stored frame, where the frame's carrier said
// so (a KISS receive-time marker, a frame archive's line). Nothing is held
// while no frame has a time, so a capture without any costs nothing.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace pindaro {

class ReceiveTimes {
 public:
  // The time of frame `index` (ms since 1970 UTC), frames being added in
  // order from 0; none for a frame without one.
  void Add(std::int64_t index, std::optional<std::int64_t> ms) {
    if (!ms && ms_.empty()) return;
    if (static_cast<std::int64_t>(ms_.size()) < index) ms_.resize(static_cast<std::size_t>(index), kNone);
    ms_.push_back(ms.value_or(kNone));
  }
  std::optional<std::int64_t> At(std::int64_t index) const {
    if (index < 0 || index >= static_cast<std::int64_t>(ms_.size())) return std::nullopt;
    const std::int64_t ms = ms_[static_cast<std::size_t>(index)];
    return ms == kNone ? std::nullopt : std::optional<std::int64_t>(ms);
  }
  bool empty() const { return ms_.empty(); }

 private:
  static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> ms_;
};

}  // namespace pindaro
