// What the graph window shows, without any window: the items of its channel
// lists, the value of an item in a record, the axis labels, and each trace
// reduced to the points that decide its pixels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/shared_state.h"

namespace pindaro {

inline constexpr int kGraphLines = 5;

// The lists: item k stands for record position k + 1. The first list names it
// by the Description of gCoeff row k, the others by the channel id's hex text.
struct GraphListItems {
  std::vector<std::string> descriptions;
  std::vector<std::string> hex;
};
GraphListItems MakeGraphListItems(const SharedState& state);

// Parameter and units labels of item k: gCoeff row k, the row the Echo TLM
// panel uses for the same position.
struct GraphItemText {
  std::string description;
  std::string units;
};
GraphItemText GraphItemLabels(const SharedState& state, int item);

// `LineValue`: item k in record r, converted as the export converts position
// k + 1 (the row of its channel id, the dual-range rule for id 28). A record
// or a byte that is not there reads as 0.
double LineValue(const SharedState& state, int item, std::int64_t record);

// ---- Axis labels ---------------------------------------------------------------

// lblX(0) .. lblX(4): the start as "dd.mm.yyyy- h:m", the three quarter points
// as "hh:mm", and the end (start + count * interval) as "dd.mm.yyyy- hh:mm".
// The quarter step is held in single precision, as the labels were always made.
std::array<std::string, 5> GraphTimeLabels(double startTime, std::int32_t count, std::int16_t collInterval);

// The value axis, bottom to top.
struct ValueAxis {
  double bottom = 5;
  double top = 10;
};
inline constexpr ValueAxis kFixedValueAxis{};

// lblY(0) .. lblY(4), bottom to top. The fixed axis gives 5, 6.3, 7.5, 8.8 and
// 10; another axis shows as many decimals as keep its five labels apart.
std::array<std::string, 5> GraphValueLabels(const ValueAxis& axis);

// An axis that holds every value from lo to hi with a margin of a twentieth of
// the span at each end; a single value gets a span of its own around it.
ValueAxis FitValueAxis(double lo, double hi);  // always a finite span

// The pixel row of a value in a plot of `rows` rows: the top of the axis on
// row 0, the bottom on the last row. Whole rows, so that a reduced trace sets
// exactly the pixels of the full one; rows far outside the plot are held at a
// million pixels, where they are clipped all the same.
double ValueRow(const ValueAxis& axis, double value, int rows);

// ---- Traces --------------------------------------------------------------------

// A point of a trace: the pixel column it falls into and its value.
struct TracePoint {
  int column;
  double value;
  bool joined = true;  // a segment leads here from the point before
  friend bool operator==(const TracePoint&, const TracePoint&) = default;
};

struct ReducedTrace {
  // In order along the axis. Of the points of one column only the first,
  // the lowest, the highest and the last are kept: segments through them set
  // the same pixels as segments through every point.
  std::vector<TracePoint> points;
  // Lowest and highest value of the whole trace, as drawn; none without
  // records.
  std::optional<double> lo, hi;
};

// Item k's value in every record, as drawn: read once per "Build Graph", so
// that a zoom or a pan only walks the values. A value that is not finite (only
// absurd coefficients make one) is drawn as +-1e300, NaN as 0.
std::vector<double> LineValues(const SharedState& state, int item);

}  // namespace pindaro
