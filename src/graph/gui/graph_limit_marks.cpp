/*
 * Draws a channel's limits over one trace. DrawLimitLines puts each limit from LimitLines as a
 * horizontal dashed line across the whole plot width. DrawOutOfLimits takes each stretch from
 * OutOfLimitStretches and fills that stretch's columns in the line's own band at the foot of the
 * plot. It then redraws the stretch's points with a thick pen, and marks a stretch that covers a
 * single column with a diamond.
 */
#include "graph/gui/graph_limit_marks.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

#include "graph/graph_limits.h"
#include "ui/level_look.h"

namespace pindaro {

void DrawLimitLines(QPainter& painter, const ChannelLimits& limits, const ValueAxis& axis, const QColor& colour,
                    const PlotArea& area) {
  for (const LimitLine& line : LimitLines(limits)) {
    // The pen is built anew for each limit because its dash pattern depends on whether that limit
    // is red.
    QPen pen(colour, 1, Qt::CustomDashLine);
    pen.setDashPattern(line.red ? QList<qreal>{9, 4} : QList<qreal>{3, 4});
    painter.setPen(pen);
    // ValueRow maps the limit's value to a row within the plot's height on the given axis.
    const double y = ValueRow(axis, line.value, area.height);
    DrawCutLines(painter, {QLineF(0, y, area.width - 1, y)}, area);
  }
}

void DrawOutOfLimits(QPainter& painter, const ReducedTrace& trace, const ChannelLimits& limits, const ValueAxis& axis,
                     const QColor& colour, const PlotArea& area, int line) {
  const int bandTop = area.height - kLimitBandHeight * (line + 1);
  const std::vector<TracePoint>& points = trace.points;
  const auto at = [&](std::size_t i) { return QPointF(points[i].column, ValueRow(axis, points[i].value, area.height)); };
  for (const LimitStretch& s : OutOfLimitStretches(points, limits)) {
    int left = points[s.first].column;
    int right = points[s.last].column;
    // A stretch within one column is widened by kLoneMarkReach on each side: column 100 becomes
    // columns 95 to 105.
    const bool lone = left == right;
    if (lone) {
      left -= kLoneMarkReach;
      right += kLoneMarkReach;
    }
    // After clamping to the plot, left exceeds right only when the whole band lies outside it.
    left = std::max(left, 0);
    right = std::min(right, area.width - 1);
    if (left <= right)
      painter.fillRect(left, bandTop, right - left + 1, kLimitBandHeight, s.red ? kRedGround : kYellowGround);
    if (lone) {
      const QPointF c = at(s.first);
      const double r = kLoneMarkReach;
      painter.setBrush(colour);
      FillCutPolygon(painter,
                     QPolygonF({c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0)}), area);
      painter.setBrush(Qt::NoBrush);
      // Several points can share one column, so a lone stretch may still hold more than one point;
      // only a single point skips the thick line.
      if (s.first == s.last) continue;
    }
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An uncut area takes the stretch as one polyline; a cut area goes segment by segment through
    // DrawCutLines.
    if (!area.cut) {
      QPolygonF stretch;
      for (std::size_t i = s.first; i <= s.last; ++i) stretch << at(i);
      painter.drawPolyline(stretch);
      continue;
    }
    QVector<QLineF> pieces;
    for (std::size_t i = s.first + 1; i <= s.last; ++i) pieces.append(QLineF(at(i - 1), at(i)));
    DrawCutLines(painter, pieces, area);
  }
}

}  // namespace pindaro
