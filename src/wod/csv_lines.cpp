#include "wod/csv_lines.h"

#include "calibration/conversion.h"
#include "core/text.h"

namespace pindaro {

CsvLinePlan::CsvLinePlan(const SharedState& state)
    : state_(state), texts_(state), maxLineBytes_(kMaxDateMDY + texts_.size() * (1 + kMaxStrForm) + 2) {}

char* CsvLinePlan::WriteLines(char* out, std::int32_t from, std::int32_t to) const {
  const SharedState& s = state_;
  const std::size_t positions = texts_.size();
  for (std::int32_t k = from; k < to; ++k) {
    out = WriteDateMDY(out, WodRecordTime(s.loaded.gStartTime, s.loaded.gCollInterval, k));
    const ByteView record = s.loaded.Record(k);
    if (record.size() >= 2 * positions) [[likely]] {
      out = texts_.WriteRecord(out, record);
    } else {
      // A record shorter than its channel list (never one the reader made),
      // whose missing bytes read as 0.
      for (std::size_t i = 0; i < positions; ++i) {
        *out++ = ',';
        out = WriteStrForm(out, ConvertWodPosition(s, record, static_cast<int>(i + 1)));
      }
    }
    *out++ = '\r';
    *out++ = '\n';
  }
  return out;
}

}  // namespace pindaro
