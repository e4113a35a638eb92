/*
 * Paints the traces of a TraceDrawing onto any painter. Limit lines for every shown line that has
 * limits go down first. Each shown trace is then turned into one batch of segments, drawn through
 * DrawCutLines with a one-pixel pen in its line colour. Its out-of-limits marks follow. Points
 * that share a pixel column are merged where they can be.
 */
#include "graph/gui/graph_traces.h"

#include <QLineF>
#include <QPainter>
#include <QVector>
#include <algorithm>

#include "graph/gui/graph_limit_marks.h"

namespace pindaro {

void PaintTraces(QPainter& painter, const TraceDrawing& d) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  const PlotArea area{.width = d.width, .height = d.height, .cut = d.cut};
  if (d.drawLimits) {
    // All limit lines are drawn before any trace, so every trace lies over them.
    for (std::size_t j = 0; j < d.traces.size(); ++j)
      if (d.shown[j] && d.limits[j])
        DrawLimitLines(painter, *d.limits[j], d.axis, QColor::fromRgb(kLineColours[j]), area);
  }
  // One vector is reused by every trace; it is cleared before each one.
  QVector<QLineF> segments;
  for (std::size_t j = 0; j < d.traces.size(); ++j) {
    if (!d.shown[j]) continue;
    segments.clear();
    const std::vector<TracePoint>& points = d.traces[j].points;
    segments.reserve(static_cast<qsizetype>(points.size()));
    QPointF previous;
    for (std::size_t k = 0; k < points.size();) {
      // The points of one column lie on one vertical: joined to each other,
      // they set the pixels of one line from the lowest to the highest, which
      // is drawn once rather than as three lines over each other.
      std::size_t end = k + 1;
      // Stays true only while every later point in this column is joined to the one before it.
      bool together = true;
      // Rows grow downward, so `top` tracks the smallest row and `bottom` the largest.
      double top = ValueRow(d.axis, points[k].value, d.height), bottom = top;
      while (end < points.size() && points[end].column == points[k].column) {
        together = together && points[end].joined;
        const double row = ValueRow(d.axis, points[end].value, d.height);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        ++end;
      }
      const QPointF first(points[k].column, ValueRow(d.axis, points[k].value, d.height));
      if (points[k].joined) segments.append(QLineF(previous, first));
      if (together) {
        // For example, column 7 with joined rows 10, 40, 25 gives the single line (7,10)-(7,40),
        // and `previous` becomes (7,25), the column's last point, where the next column joins.
        if (end > k + 1) segments.append(QLineF(points[k].column, top, points[k].column, bottom));
        previous = QPointF(points[end - 1].column, ValueRow(d.axis, points[end - 1].value, d.height));
      } else {
        previous = first;
        // A point that is not joined leaves a gap here, so each point is drawn to its own
        // predecessor instead.
        for (std::size_t i = k + 1; i < end; ++i) {
          const QPointF point(points[i].column, ValueRow(d.axis, points[i].value, d.height));
          if (points[i].joined) segments.append(QLineF(previous, point));
          previous = point;
        }
      }
      k = end;
    }
    // Width 0 gives a cosmetic pen one pixel wide at any scale.
    painter.setPen(QPen(QColor::fromRgb(kLineColours[j]), 0));
    DrawCutLines(painter, segments, area);
    if (d.drawLimits && d.limits[j])
      DrawOutOfLimits(painter, d.traces[j], *d.limits[j], d.axis, QColor::fromRgb(kLineColours[j]), area,
                      static_cast<int>(j));
  }
}

}  // namespace pindaro
