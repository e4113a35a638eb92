#include "graph/graph_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "calibration/conversion.h"
#include "core/text.h"

namespace pindaro {
namespace {

// "dd.mm.yy" with at least two digits each, so a four-digit year shows whole.
std::string DayMonthYear(const CivilTime& c) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", c.day, c.month, c.year);
  return buf;
}

double Finite(double v) {
  if (std::isnan(v)) return 0;
  if (std::isinf(v)) return v > 0 ? 1e300 : -1e300;
  return v;
}

}  // namespace

GraphListItems MakeGraphListItems(const SharedState& state) {
  GraphListItems items;
  const int n = std::clamp<int>(state.loaded.gNumChannels, 0, LoadedData::kMaxChannels);
  for (int k = 0; k < n; ++k) {
    items.descriptions.push_back(GraphItemLabels(state, k).description);
    items.hex.push_back(state.loaded.gChannelHex[static_cast<std::size_t>(k) + 1]);
  }
  return items;
}

GraphItemText GraphItemLabels(const SharedState& state, int item) {
  if (item < 0 || item >= Calibration::kCoeffRows) return {};
  const CoeffRecord& row = state.calibration.gCoeff[static_cast<std::size_t>(item)];
  return {row.Description, row.Units};
}

double LineValue(const SharedState& state, int item, std::int64_t record) {
  return ConvertWodPosition(state, state.loaded.Record(record), item + 1);
}

std::array<std::string, 5> GraphTimeLabels(double startTime, std::int32_t count, std::int16_t collInterval) {
  std::array<std::string, 5> labels;
  const CivilTime start = DateToCivil(startTime);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s- %d:%d", DayMonthYear(start).c_str(), start.hour, start.minute);
  labels[0] = buf;
  const float quarter = static_cast<float>(static_cast<double>(count) * collInterval / 86400.0 / 4.0);
  double t = startTime;
  for (int n = 1; n <= 4; ++n) {
    t += quarter;
    const CivilTime c = DateToCivil(t);
    if (n < 4) {
      std::snprintf(buf, sizeof buf, "%02d:%02d", c.hour, c.minute);
    } else {
      std::snprintf(buf, sizeof buf, "%s- %02d:%02d", DayMonthYear(c).c_str(), c.hour, c.minute);
    }
    labels[static_cast<std::size_t>(n)] = buf;
  }
  return labels;
}

std::array<std::string, 5> GraphValueLabels(const ValueAxis& axis) {
  std::array<std::string, 5> labels;
  // The value n quarters up the axis, weighed from both ends so that no step
  // overflows.
  auto at = [&axis](int n) { return n == 4 ? axis.top : axis.bottom / 4 * (4 - n) + axis.top / 4 * n; };
  if (axis.bottom == kFixedValueAxis.bottom && axis.top == kFixedValueAxis.top) {
    // Whole strings, not literals: GCC 12 warns falsely on assigning those.
    labels[0] = std::string("5");
    labels[4] = std::string("10");
    for (int n = 1; n <= 3; ++n) labels[static_cast<std::size_t>(n)] = FormatPattern(n * 1.25 + 5, "##.0");
    return labels;
  }
  // Beyond what fifteen digits hold, the labels switch to exponent form, with
  // as many digits as keep them apart.
  if (std::max(std::fabs(axis.bottom), std::fabs(axis.top)) >= 1e15) {
    for (int digits = 3; digits <= 17; ++digits) {
      for (int n = 0; n < 5; ++n) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.*g", digits, at(n));
        labels[static_cast<std::size_t>(n)] = buf;
      }
      bool apart = true;
      for (int n = 1; n < 5; ++n)
        apart = apart && labels[static_cast<std::size_t>(n)] != labels[static_cast<std::size_t>(n - 1)];
      if (apart) break;
    }
    return labels;
  }
  // One decimal, or more while two neighbouring labels would read the same.
  std::string pattern = "0.0";
  for (int decimals = 1; decimals < 12; ++decimals, pattern += '0') {
    for (int n = 0; n < 5; ++n) labels[static_cast<std::size_t>(n)] = FormatPattern(at(n), pattern);
    bool apart = true;
    for (int n = 1; n < 5; ++n)
      apart = apart && labels[static_cast<std::size_t>(n)] != labels[static_cast<std::size_t>(n - 1)];
    if (apart) break;
  }
  return labels;
}

ValueAxis FitValueAxis(double lo, double hi) {
  // Kept finite even for the values only absurd coefficients make; the
  // routines that take an axis work with halves, so that its span never
  // overflows.
  static constexpr double kLimit = std::numeric_limits<double>::max();
  auto within = [](double v) { return std::clamp(v, -kLimit, kLimit); };
  if (hi > lo) {
    const double margin = hi / 20 - lo / 20;
    return {within(lo - margin), within(hi + margin)};
  }
  const double half = std::max(0.5, std::fabs(lo) / 20);
  return {within(lo - half), within(lo + half)};
}

double ValueRow(const ValueAxis& axis, double value, int rows) {
  const double row = std::round((axis.top / 2 - value / 2) * (rows - 1) / (axis.top / 2 - axis.bottom / 2));
  return std::isnan(row) ? 0 : std::clamp(row, -1e6, 1e6);
}

std::vector<double> LineValues(const SharedState& state, int item) {
  const std::int64_t count = state.loaded.gRecordCount();
  std::vector<double> values(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  for (std::int64_t r = 0; r < count; ++r) values[static_cast<std::size_t>(r)] = Finite(LineValue(state, item, r));
  return values;
}

}  // namespace pindaro
