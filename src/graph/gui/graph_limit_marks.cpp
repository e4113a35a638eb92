#include "graph/gui/graph_limit_marks.h"

#include <QPainter>
#include <QPolygonF>

#include "graph/graph_limits.h"
#include "ui/level_look.h"

namespace pindaro {

void DrawLimitLines(QPainter& painter, const ChannelLimits& limits, const ValueAxis& axis, const QColor& colour,
                    int width, int height) {
  for (const LimitLine& line : LimitLines(limits)) {
    QPen pen(colour, 1, Qt::CustomDashLine);
    pen.setDashPattern(line.red ? QList<qreal>{9, 4} : QList<qreal>{3, 4});
    painter.setPen(pen);
    const double y = ValueRow(axis, line.value, height);
    painter.drawLine(QPointF(0, y), QPointF(width - 1, y));
  }
}

void DrawOutOfLimits(QPainter& painter, const ReducedTrace& trace, const ChannelLimits& limits, const ValueAxis& axis,
                     const QColor& colour, int height, int line) {
  const int bandTop = height - kLimitBandHeight * (line + 1);
  const std::vector<TracePoint>& points = trace.points;
  for (const LimitStretch& s : OutOfLimitStretches(points, limits)) {
    const int left = points[s.first].column;
    const int right = points[s.last].column;
    painter.fillRect(left, bandTop, right - left + 1, kLimitBandHeight, s.red ? kRedGround : kYellowGround);
    painter.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (s.first == s.last) {
      painter.drawPoint(QPointF(left, ValueRow(axis, points[s.first].value, height)));
      continue;
    }
    QPolygonF stretch;
    for (std::size_t i = s.first; i <= s.last; ++i)
      stretch << QPointF(points[i].column, ValueRow(axis, points[i].value, height));
    painter.drawPolyline(stretch);
  }
}

}  // namespace pindaro
