#include "graph/gui/graph_lines.h"

#include <cmath>

#include "core/limits.h"
#include "graph/graph_limits.h"

// A capture's frames each carry some channels, so the frame nearest the
// pointer may carry none of those drawn: the cursor stands on the nearest
// point drawn, and each line reads its own trace's nearest point.
namespace pindaro {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::optional<CursorPoints> LinePointsAt(const GraphLines& lines, double place) {
  CursorPoints points;
  double nearest = 0;
  for (std::size_t j = 0; j < lines.series.size(); ++j) {
    if (lines.items[j] < 0 || !lines.series[j]) continue;
    const TimeSeries& series = *lines.series[j];
    const std::optional<std::size_t> k = NearestPoint(series, place);
    if (!k) continue;
    points.lines[j] = series.Item(*k);
    const double off = std::fabs(series.Place(*k) - place);
    if (points.item < 0 || off < nearest) {
      points.item = series.Item(*k);
      nearest = off;
    }
  }
  if (points.item < 0) return std::nullopt;
  return points;
}

std::optional<double> LineSnap(const GraphLines& lines, double place) {
  const std::optional<CursorPoints> points = LinePointsAt(lines, place);
  if (!points) return std::nullopt;
  // The place of the point it stands on: one of the lines has it.
  for (std::size_t j = 0; j < lines.series.size(); ++j) {
    if (points->lines[j] != points->item) continue;
    const TimeSeries& series = *lines.series[j];
    if (const std::optional<std::size_t> k = NearestPoint(series, place)) return series.Place(*k);
  }
  return std::nullopt;
}

GraphPlot::Readout LineReadout(const GraphFeed& feed, const GraphLines& lines, double place) {
  GraphPlot::Readout r;
  const std::optional<CursorPoints> points = LinePointsAt(lines, place);
  if (!points) return r;
  r.time = Q(feed.ItemTime(points->item));
  r.record = Q(feed.ItemName(points->item));
  for (std::size_t j = 0; j < lines.items.size(); ++j) {
    const int channel = lines.items[j];
    if (channel < 0) continue;
    const std::optional<std::int64_t> item = points->lines[j];
    const std::string units = feed.Units(channel);
    const std::optional<double> v = item ? feed.Value(channel, *item) : std::nullopt;
    std::string value = v ? feed.ValueText(channel, *v) : std::string("-");
    if (v && !units.empty()) value += " " + units;
    const ChannelLimits* limits = feed.Limits(channel);
    if (v && limits && std::isfinite(*v) && limits->Level(*v) != LimitLevel::Ok)
      (value += "  ") += LevelName(limits->Level(*v));
    // A value of another record or frame than the one named above says whose.
    if (v && *item != points->item) value += "  (" + feed.ItemName(*item) + ")";
    r.lines.emplace_back(Q(value), QColor::fromRgb(kLineColours[j]));
  }
  return r;
}

QString LineValuesText(const GraphFeed& feed, const GraphLines& lines, double place) {
  const std::optional<CursorPoints> points = LinePointsAt(lines, place);
  if (!points) return {};
  std::string line = feed.ItemTime(points->item);
  for (std::size_t j = 0; j < lines.items.size(); ++j) {
    if (lines.items[j] < 0) continue;
    line += '\t';
    if (const std::optional<std::int64_t> item = points->lines[j])
      if (const std::optional<double> v = feed.Value(lines.items[j], *item)) line += feed.ValueText(lines.items[j], *v);
  }
  return Q(line);
}

bool ReduceLines(const GraphFeed& feed, const GraphLines& lines, GraphSpan span, bool fitAxis, TraceDrawing& d) {
  std::optional<double> lo, hi;
  for (std::size_t j = 0; j < d.traces.size(); ++j) {
    if (lines.items[j] < 0 || !lines.series[j]) continue;
    d.shown[j] = true;
    d.traces[j] = ReduceSeries(*lines.series[j], span, d.width);
    if (d.traces[j].lo) lo = lo ? std::min(*lo, *d.traces[j].lo) : *d.traces[j].lo;
    if (d.traces[j].hi) hi = hi ? std::max(*hi, *d.traces[j].hi) : *d.traces[j].hi;
  }
  // A fitted axis holds what is in view, not the whole file.
  d.axis = fitAxis && lo && hi ? FitValueAxis(*lo, *hi) : kFixedValueAxis;
  bool limitsOnAxis = false;
  for (std::size_t j = 0; j < d.limits.size(); ++j) {
    if (lines.items[j] < 0) continue;
    d.limits[j] = feed.Limits(lines.items[j]);
    limitsOnAxis = limitsOnAxis || (d.limits[j] && AnyLimitOnAxis(*d.limits[j], d.axis));
  }
  return limitsOnAxis;
}

}  // namespace pindaro
