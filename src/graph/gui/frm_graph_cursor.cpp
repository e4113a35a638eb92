#include <QApplication>
#include <QClipboard>
#include <cmath>

#include "core/limits.h"
#include "core/text.h"
#include "graph/gui/frm_graph.h"
#include "graph/gui/graph_plot.h"
#include "graph/gui/graph_traces.h"

// The cursor of the graph: where it stands, what it reads, what it copies.
// A capture's frames each carry some channels, so the frame nearest the
// pointer may carry none of those drawn: the cursor stands on the nearest
// point drawn, and each line reads its own trace's nearest point.
namespace pindaro {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::optional<FrmGraph::CursorPoints> FrmGraph::PointsAt(double place) const {
  if (!Built()) return std::nullopt;
  CursorPoints points;
  double nearest = 0;
  for (std::size_t j = 0; j < series_.size(); ++j) {
    if (items_[j] < 0 || !series_[j]) continue;
    const TimeSeries& series = *series_[j];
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

std::optional<double> FrmGraph::CursorSnap(double place) const {
  const std::optional<CursorPoints> points = PointsAt(place);
  if (!points) return std::nullopt;
  // The place of the point it stands on: one of the lines has it.
  for (std::size_t j = 0; j < series_.size(); ++j) {
    if (points->lines[j] != points->item) continue;
    const TimeSeries& series = *series_[j];
    if (const std::optional<std::size_t> k = NearestPoint(series, place)) return series.Place(*k);
  }
  return std::nullopt;
}

GraphPlot::Readout FrmGraph::CursorReadout(double place) const {
  GraphPlot::Readout r;
  const std::optional<CursorPoints> points = PointsAt(place);
  if (!points) return r;
  r.time = Q(feed_->ItemTime(points->item));
  r.record = Q(feed_->ItemName(points->item));
  for (std::size_t j = 0; j < items_.size(); ++j) {
    if (items_[j] < 0) continue;
    const std::optional<std::int64_t> item = points->lines[j];
    const std::string units = feed_->Units(items_[j]);
    const std::optional<double> v = item ? feed_->Value(items_[j], *item) : std::nullopt;
    std::string value = v ? feed_->ValueText(items_[j], *v) : std::string("-");
    if (v && !units.empty()) value += " " + units;
    const ChannelLimits* limits = feed_->Limits(items_[j]);
    if (v && limits && std::isfinite(*v) && limits->Level(*v) != LimitLevel::Ok)
      (value += "  ") += LevelName(limits->Level(*v));
    // A value of another record or frame than the one named above says whose.
    if (v && *item != points->item) value += "  (" + feed_->ItemName(*item) + ")";
    r.lines.emplace_back(Q(value), QColor::fromRgb(kLineColours[j]));
  }
  return r;
}

void FrmGraph::CopyValues() {
  const std::optional<double> place = plotView_->CursorPlace();
  if (!place) return;
  const std::optional<CursorPoints> points = PointsAt(*place);
  if (!points) return;
  std::string line = feed_->ItemTime(points->item);
  for (std::size_t j = 0; j < items_.size(); ++j) {
    if (items_[j] < 0) continue;
    line += '\t';
    if (const std::optional<std::int64_t> item = points->lines[j])
      if (const std::optional<double> v = feed_->Value(items_[j], *item)) line += feed_->ValueText(items_[j], *v);
  }
  QApplication::clipboard()->setText(Q(line));
}

}  // namespace pindaro
