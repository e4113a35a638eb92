#include "graph/graph_series.h"

#include <algorithm>
#include <cmath>

namespace pindaro {
namespace {

// Columns this far beyond the plot are as good as infinitely far: a point
// beyond them is moved along its segment to them.
constexpr double kFarColumns = 4;

}  // namespace

double PlaceAtColumn(GraphSpan span, double column, int columns, bool whole) {
  const double width = span.Width();
  if (columns < 2 || width <= 0) return span.first;
  const double offset = column * width / (columns - 1);
  if (!whole) return span.first + offset;
  return span.first + std::clamp(std::round(offset), 0.0, width);
}

double ColumnOfPlace(GraphSpan span, double place, int columns) {
  const double width = span.Width();
  if (columns < 2 || width <= 0) return 0;
  return (place - span.first) * (columns - 1) / width;
}

int PointColumn(GraphSpan span, double place, int columns) {
  const double column = ColumnOfPlace(span, place, columns);
  const double far = kFarColumns * std::max(columns, 1);
  return static_cast<int>(std::llround(std::clamp(column, -far, far)));
}

GraphSpan ClampSpan(double first, double last, const GraphExtent& extent) {
  if (!extent.Explorable()) return AllOf(extent);
  if (last < first) std::swap(first, last);
  if (extent.whole) {
    first = std::round(first);
    last = std::round(last);
  }
  if (last - first < extent.minWidth) last = first + extent.minWidth;
  const double width = std::min(last - first, extent.last - extent.first);
  first = std::clamp(first, extent.first, extent.last - width);
  return {first, first + width};
}

GraphSpan ZoomSpanAround(GraphSpan span, const GraphExtent& extent, double anchorColumn, int columns, double factor) {
  const double width = span.Width();
  const double fraction = columns > 1 ? std::clamp(anchorColumn / (columns - 1), 0.0, 1.0) : 0.5;
  const double anchor = span.first + fraction * width;
  double wanted = width * factor;
  if (extent.whole) wanted = std::round(wanted);
  wanted = std::max(extent.minWidth, wanted);
  double first = anchor - fraction * wanted;
  if (extent.whole) first = std::round(first);
  return ClampSpan(first, first + wanted, extent);
}

GraphSpan ZoomSpanToColumns(GraphSpan span, const GraphExtent& extent, double a, double b, int columns) {
  return ClampSpan(PlaceAtColumn(span, std::min(a, b), columns, extent.whole),
                   PlaceAtColumn(span, std::max(a, b), columns, extent.whole), extent);
}

GraphSpan PanSpan(GraphSpan span, const GraphExtent& extent, double by) {
  return ClampSpan(span.first + by, span.last + by, extent);
}

ReducedTrace ReduceSeries(const TimeSeries& series, GraphSpan span, int columns) {
  ReducedTrace trace;
  const std::vector<double>& y = series.y;
  const std::size_t n = series.size();
  if (columns < 1 || span.Width() <= 0 || n == 0) return trace;
  const auto x = [&series](std::size_t k) { return series.Place(k); };
  const auto joined = [&](std::size_t k) { return k > 0 && !(x(k) - x(k - 1) > series.breakGap); };
  const std::size_t begin = series.LowerBound(span.first);
  const std::size_t end = series.UpperBound(span.last);

  // A trace that runs on beyond an edge is drawn to its next point out there,
  // moved in along its segment when that lies far off.
  const auto outside = [&](std::size_t k, std::size_t towards) {
    double column = ColumnOfPlace(span, x(k), columns);
    double value = y[k];
    const double far = kFarColumns * columns;
    if (std::fabs(column) > far) {
      const double other = ColumnOfPlace(span, x(towards), columns);
      const double edge = column < 0 ? -far : far;
      const double t = (edge - other) / (column - other);
      value = y[towards] + t * (value - y[towards]);
      column = edge;
    }
    return TracePoint{static_cast<int>(std::llround(column)), value, true};
  };
  if (begin > 0 && begin < n && (begin == end || x(begin) > span.first) && joined(begin)) {
    TracePoint p = outside(begin - 1, begin);
    p.joined = false;
    trace.points.push_back(p);
  }

  trace.points.reserve(trace.points.size() + std::min<std::size_t>(end - begin, std::size_t{4} * columns) + 2);
  // The first point of each column: a point falls into the column its place
  // rounds to, so the boundary lies half a column back; the rounding decides
  // the point on either side of it.
  const auto firstOf = [&](int column) {
    const double boundary = span.first + (column - 0.5) * span.Width() / std::max(columns - 1, 1);
    std::size_t k = std::clamp(series.LowerBound(boundary), begin, end);
    while (k < end && PointColumn(span, x(k), columns) < column) ++k;
    while (k > begin && PointColumn(span, x(k - 1), columns) >= column) --k;
    return k;
  };
  std::size_t from = begin;
  while (from < end) {
    const int column = PointColumn(span, x(from), columns);
    const std::size_t to = column + 1 < columns ? std::max(firstOf(column + 1), from + 1) : end;
    std::size_t low = from, high = from;
    for (std::size_t k = from + 1; k < to; ++k) {
      if (y[k] < y[low]) low = k;
      if (y[k] > y[high]) high = k;
    }
    trace.lo = trace.lo ? std::min(*trace.lo, y[low]) : y[low];
    trace.hi = trace.hi ? std::max(*trace.hi, y[high]) : y[high];
    // The four in order, each once; a kept point is joined to the one kept
    // before it when no gap lies between them.
    std::size_t kept[4] = {from, low, high, to - 1};
    std::sort(kept, kept + 4);
    std::size_t previous = from;
    bool previousJoined = trace.points.empty() ? false : joined(from);
    for (int i = 0; i < 4; ++i) {
      if (i > 0 && kept[i] == kept[i - 1]) continue;
      bool linked = i == 0 ? previousJoined : true;
      for (std::size_t k = previous + 1; i > 0 && k <= kept[i]; ++k) linked = linked && joined(k);
      trace.points.push_back({column, y[kept[i]], linked});
      previous = kept[i];
    }
    from = to;
  }

  if (end < n && (end == begin ? begin > 0 : x(end - 1) < span.last) && joined(end)) {
    TracePoint p = outside(end, end > 0 ? end - 1 : end);
    p.joined = !trace.points.empty();
    trace.points.push_back(p);
  }
  if (!trace.points.empty()) trace.points.front().joined = false;
  return trace;
}

std::optional<std::size_t> NearestPoint(const TimeSeries& series, double place) {
  const std::size_t n = series.size();
  if (n == 0) return std::nullopt;
  const std::size_t at = series.LowerBound(place);
  if (at == 0) return 0;
  if (at == n) return n - 1;
  // The first of equal places before it, when the one before is as near.
  std::size_t before = at - 1;
  while (before > 0 && series.Place(before - 1) == series.Place(before)) --before;
  return place - series.Place(before) <= series.Place(at) - place ? before : at;
}

}  // namespace pindaro
