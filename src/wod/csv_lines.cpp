#include "wod/csv_lines.h"

#include <cmath>

#include "calibration/conversion.h"
#include "core/text.h"
#include "export/finite_values.h"

namespace pindaro {
namespace {

// The first position of record k whose value is no finite number: the fields
// only say that one of the record's values is none, not which.
NonFiniteValue FirstNonFinite(const SharedState& s, std::int32_t k, std::size_t positions) {
  const ByteView record = s.loaded.Record(k);
  for (std::size_t i = 0; i < positions; ++i) {
    const int p = static_cast<int>(i + 1);
    const double v = ConvertWodPosition(s, record, p);
    if (!std::isfinite(v)) return WodNonFiniteValue(s.loaded, k, p, v);
  }
  NonFiniteValue where;
  where.record = k + 1;
  return where;
}

}  // namespace

CsvLinePlan::CsvLinePlan(const SharedState& state)
    : state_(state), texts_(state), maxLineBytes_(kMaxDateMDY + texts_.size() * (1 + kMaxStrForm) + 2) {}

char* CsvLinePlan::WriteLines(char* out, std::int32_t from, std::int32_t to) const {
  const SharedState& s = state_;
  const std::size_t positions = texts_.size();
  std::int32_t k = from;
  try {
    for (; k < to; ++k) {
      out = WriteDateMDY(out, WodRecordTime(s.loaded.gStartTime, s.loaded.gCollInterval, k));
      const ByteView record = s.loaded.Record(k);
      if (record.size() >= 2 * positions) [[likely]] {
        out = texts_.WriteRecord(out, record);
      } else {
        // A record shorter than its channel list (never one the reader made),
        // whose missing bytes read as 0.
        for (std::size_t i = 0; i < positions; ++i) {
          const double v = ConvertWodPosition(s, record, static_cast<int>(i + 1));
          if (!std::isfinite(v)) throw NonFiniteValueError();
          *out++ = ',';
          out = WriteStrForm(out, v);
        }
      }
      *out++ = '\r';
      *out++ = '\n';
    }
  } catch (const NonFiniteValueError&) {
    throw NonFiniteValueError(FirstNonFinite(s, k, positions));
  }
  return out;
}

}  // namespace pindaro
