#include "wod/csv_lines.h"

#include <algorithm>

#include "calibration/conversion.h"
#include "core/ten_thousandths.h"
#include "core/text.h"

namespace pindaro {
namespace {

constexpr int kDualRangeChannel = 28;
const CoeffRecord kBlankRow{};

// WodPolynomial without the terms whose coefficient is 0. Adding such a term
// adds an exact zero, which changes nothing but the sign of a zero sum, and
// a zero prints the same either way; so the text is the same, sooner.
inline double Polynomial(const CoeffRecord& c, int degree, double x) {
  if (degree >= 4) return WodPolynomial(c, x);
  double v = c.CoefA + c.CoefB * x;
  if (degree >= 2) {
    const double x2 = x * x;
    if (c.CoefC != 0) v += c.CoefC * x2;
    if (degree == 3) v += c.CoefD * (x2 * x);
  }
  return v;
}

}  // namespace

CsvLinePlan::CsvLinePlan(const SharedState& state) : state_(state) {
  const int n = std::clamp<int>(state.loaded.gNumChannels, 0, LoadedData::kMaxChannels);
  positions_.reserve(static_cast<std::size_t>(n));
  for (int p = 1; p <= n; ++p) {
    const int id = state.loaded.gChannelIds[static_cast<std::size_t>(p)];
    const bool inTable = id >= 0 && id < Calibration::kCoeffRows;
    // A row outside the table converts as a blank row: every value 0.
    const CoeffRecord* row = inTable ? &state.calibration.gCoeff[static_cast<std::size_t>(id)] : &kBlankRow;
    const double higher[] = {row->CoefC, row->CoefD, row->CoefE, row->CoefF};
    int degree = 1;
    for (int d = 2; d <= 5; ++d)
      if (higher[d - 2] != 0) degree = d;
    positions_.push_back({row, static_cast<std::size_t>(2 * p - 2), id == kDualRangeChannel, degree});
  }
  maxLineBytes_ = kMaxDateMDY + positions_.size() * (1 + kMaxStrForm) + 2;
}

char* CsvLinePlan::WriteLines(char* out, std::int32_t from, std::int32_t to) const {
  const SharedState& s = state_;
  const std::size_t fullRecord = 2 * positions_.size();
  for (std::int32_t k = from; k < to; ++k) {
    out = WriteDateMDY(out, WodRecordTime(s.loaded.gStartTime, s.loaded.gCollInterval, k));
    const ByteView record = s.loaded.Record(k);
    const bool whole = record.size() >= fullRecord;
    // The record's polynomials first, each independent of the others, so the
    // processor overlaps them; then the text, whose every value starts where
    // the one before ended.
    double values[LoadedData::kMaxChannels];
    std::int64_t counts[LoadedData::kMaxChannels];
    if (whole) {
      for (std::size_t i = 0; i < positions_.size(); ++i) {
        const Position& pos = positions_[i];
        values[i] = Polynomial(*pos.row, pos.degree, static_cast<double>(record[pos.low + 1] * 256 + record[pos.low]));
        counts[i] = RoundedCount(values[i]);
      }
    }
    for (std::size_t i = 0; i < positions_.size(); ++i) {
      const Position& pos = positions_[i];
      *out++ = ',';
      if (pos.dual || !whole) {
        // The dual-range rule, and a record shorter than its channel list
        // (never one the reader made), whose missing bytes read as 0.
        out = WriteStrForm(out, ConvertWodPosition(s, record, static_cast<int>(pos.low / 2 + 1)));
      } else if (counts[i] != kNone) {
        out = ten_thousandths::Write(out, counts[i]);
      } else {
        out = WriteStrForm(out, RoundDecimal(values[i], 4));
      }
    }
    *out++ = '\r';
    *out++ = '\n';
  }
  return out;
}

}  // namespace pindaro
