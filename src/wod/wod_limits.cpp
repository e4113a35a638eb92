/*
 * Judges each watched WOD channel against its limits as records arrive. The constructor picks,
 * once per id, the position that id names, sets aside ids that have no coefficient row, and gives
 * each plain channel a 65536-entry table of level codes keyed by raw count. Judge then looks each
 * record's counts up in those tables, filling entries on first use. It reports a change only when
 * LimitWatch::Enter accepts the new level.
 */
#include "wod/wod_limits.h"

#include <algorithm>
#include <cmath>

#include "calibration/conversion.h"
#include "core/text.h"
#include "wod/tidy_csv.h"

namespace pindaro {

WodLimitCheck::WodLimitCheck(const Calibration& calibration, const WodHeader& header, LimitWatch& watch)
    : calibration_(calibration),
      watch_(watch),
      recordLength_(2 * header.channelIds.size()),
      startSeconds_(WodStartSeconds(header.startTime)),
      interval_(header.collInterval) {
  const int n = static_cast<int>(std::min<std::size_t>(header.channelIds.size(), LoadedData::kMaxChannels));
  for (int p = 1; p <= n; ++p) {
    // channelIds is indexed from 0, while p counts positions from 1.
    const int id = header.channelIds[static_cast<std::size_t>(p) - 1];
    const ChannelLimits* limits = watch.limits().Find(LimitSource::Wod, id);
    // A channel held twice is judged at the position its id names.
    if (limits == nullptr || WodChannelPosition(header.channelIds, id) != p) continue;
    if (WodCoeffRow(calibration, id) == nullptr) {
      unconverted_.push_back(id);
    } else {
      judged_.push_back({p, id, limits, {}});
      // The dual-range value also depends on another count, so its level cannot be cached by its
      // own count.
      if (id != kDualRangeChannel) judged_.back().levels.assign(std::size_t{1} << 16, kUnknown);
    }
  }
  std::ranges::sort(unconverted_);
}

std::uint8_t WodLimitCheck::LevelCode(const Judged& judged, ByteView record) const {
  const double value = ConvertWodPosition(calibration_, judged.id, record, judged.position);
  return std::isfinite(value) ? static_cast<std::uint8_t>(judged.limits->Level(value)) : kNotJudged;
}

void WodLimitCheck::Judge(ByteView records, std::int64_t first, const LimitChangeFn& onChange) {
  // A file with no channels has zero-length records; returning here avoids a division by zero.
  if (recordLength_ == 0) return;
  // Trailing bytes short of a whole record are not judged.
  const std::size_t count = records.size() / recordLength_;
  for (std::size_t i = 0; i < count; ++i) {
    const ByteView record = records.subspan(i * recordLength_, recordLength_);
    for (Judged& j : judged_) {
      std::uint8_t code;
      if (j.levels.empty()) {
        code = LevelCode(j, record);
      } else {
        const auto p = static_cast<std::size_t>(j.position);
        std::uint8_t& known = j.levels[ByteAt(record, 2 * p) * 256u + ByteAt(record, 2 * p - 1)];
        // Each count is converted at most once per table; its code, including kNotJudged, is
        // reused on later records.
        if (known == kUnknown) known = LevelCode(j, record);
        code = known;
      }
      if (code == kNotJudged) continue;
      const auto level = static_cast<LimitLevel>(code);
      if (!watch_.Enter(LimitSource::Wod, j.id, level)) continue;
      // The value is converted again only when a change is reported, to give its text.
      const double value = ConvertWodPosition(calibration_, j.id, record, j.position);
      char text[kMaxStrForm + 1];
      const char* end = WritePlainForm(text, value);
      const std::int64_t k = first + static_cast<std::int64_t>(i);
      // With a start of 1000 s, an interval of 60 and k = 2, this reports record 3 at 1120 s.
      onChange({.number = k + 1,
                .unixSeconds = startSeconds_ + k * interval_,
                .source = LimitSource::Wod,
                .channel = j.id,
                .value = std::string_view(text, static_cast<std::size_t>(end - text)),
                .level = level});
    }
  }
}

}  // namespace pindaro
