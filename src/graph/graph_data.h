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

// A point of a trace: the pixel column its record falls into and its value.
struct TracePoint {
  int column;
  double value;
  friend bool operator==(const TracePoint&, const TracePoint&) = default;
};

// Record r of `count` falls into column round(r * (columns - 1) / (count - 1)),
// so the first record lies on the left edge and the last on the right edge.
int TraceColumn(std::int64_t record, std::int64_t count, int columns);

struct ReducedTrace {
  // In record order. Of the records of one column only the first, the
  // lowest, the highest and the last are kept: a polyline through them sets
  // the same pixels as one through every record.
  std::vector<TracePoint> points;
  // Lowest and highest value of the whole trace, as drawn; none without
  // records.
  std::optional<double> lo, hi;
};

// ---- The visible range ---------------------------------------------------------

// Records first .. last, both shown; the whole file at first. A range always
// holds at least two records, so that it has a width to draw.
struct GraphRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t Count() const { return last - first + 1; }
  friend bool operator==(const GraphRange&, const GraphRange&) = default;
};
inline GraphRange WholeFile(std::int64_t count) { return {0, std::max<std::int64_t>(count - 1, 0)}; }

// Item k's value in every record, as drawn: read once per "Build Graph", so
// that a zoom or a pan only walks the values. A value that is not finite (only
// absurd coefficients make one) is drawn as +-1e300, NaN as 0.
std::vector<double> LineValues(const SharedState& state, int item);

// The values of `range` in `columns` pixel columns, each column's records
// found from the column rather than column by record. A range of fewer than
// two records, or one past the values, gives no points.
ReducedTrace ReduceValues(const std::vector<double>& values, GraphRange range, int columns);

// The record drawn nearest to pixel column `column` (any real position).
std::int64_t RecordAtColumn(GraphRange range, double column, int columns);
// The pixel column of a record of the range (outside it: beyond the edges).
double ColumnOfRecord(GraphRange range, std::int64_t record, int columns);

// A range of records 0 .. count-1 around the wish, moved back inside the file
// and widened to two records where it is narrower.
GraphRange ClampRange(std::int64_t first, std::int64_t last, std::int64_t count);
// `factor` times as many records (below 1 zooms in), the record under
// `anchorColumn` staying under it.
GraphRange ZoomAround(GraphRange range, std::int64_t count, double anchorColumn, int columns, double factor);
// The records between two pixel columns (in either order).
GraphRange ZoomToColumns(GraphRange range, std::int64_t count, double a, double b, int columns);
// The same width moved by `records` (negative: towards the start), stopping at
// the file's ends.
GraphRange PanRange(GraphRange range, std::int64_t count, std::int64_t records);

}  // namespace pindaro
