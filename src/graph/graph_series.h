// The graph's horizontal axis and its traces, whatever the data: a view is a
// span of the axis; a trace is a time series (core/time_series.h) reduced to
// the points that decide its pixels in that span. WOD records lie at their
// record numbers, capture frames at their times; nothing here knows which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/graph_feed.h"
#include "core/time_series.h"
#include "graph/graph_data.h"

namespace pindaro {

// From `first` to `last` along the axis, both shown.
struct GraphSpan {
  double first = 0;
  double last = 0;
  double Width() const { return last - first; }
  friend bool operator==(const GraphSpan&, const GraphSpan&) = default;
};

// The place under pixel column `column` (any real one) of a span drawn over
// `columns` columns, and the column of a place; a whole extent gives the
// nearest whole place within the span.
double PlaceAtColumn(GraphSpan span, double column, int columns, bool whole = false);
double ColumnOfPlace(GraphSpan span, double place, int columns);
// The column a point at `place` is drawn in: ColumnOfPlace rounded, so that
// the span's first place lies on the left edge and its last on the right.
int PointColumn(GraphSpan span, double place, int columns);

// A span around the wish, moved back inside the extent and widened to its
// narrowest view where it is narrower.
GraphSpan ClampSpan(double first, double last, const GraphExtent& extent);
// `factor` times as wide (below 1 zooms in), the place under `anchorColumn`
// staying under it.
GraphSpan ZoomSpanAround(GraphSpan span, const GraphExtent& extent, double anchorColumn, int columns, double factor);
// The places between two pixel columns (in either order).
GraphSpan ZoomSpanToColumns(GraphSpan span, const GraphExtent& extent, double a, double b, int columns);
// The same width moved by `by` (negative: towards the start), stopping at the
// extent's ends.
GraphSpan PanSpan(GraphSpan span, const GraphExtent& extent, double by);

inline GraphSpan AllOf(const GraphExtent& extent) { return {extent.first, extent.last}; }

// The series' points in `span` over `columns` columns: of each column's
// points the first, the lowest, the highest and the last, in order; a point
// on either side beyond the span when the trace runs on out of it; each
// joined to the one before unless a gap wider than the series' break gap lies
// between them. lo and hi are the lowest and highest value within the span.
ReducedTrace ReduceSeries(const TimeSeries& series, GraphSpan span, int columns);

// The point nearest `place` (the earlier of two as near); none without points.
std::optional<std::size_t> NearestPoint(const TimeSeries& series, double place);

}  // namespace pindaro
