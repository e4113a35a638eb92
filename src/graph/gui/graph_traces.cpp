#include "graph/gui/graph_traces.h"

#include <QLineF>
#include <QPainter>
#include <QVector>

#include "graph/gui/graph_limit_marks.h"

namespace pindaro {

void PaintTraces(QPainter& painter, const TraceDrawing& d) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (d.drawLimits) {
    for (std::size_t j = 0; j < d.traces.size(); ++j)
      if (d.shown[j] && d.limits[j])
        DrawLimitLines(painter, *d.limits[j], d.axis, QColor::fromRgb(kLineColours[j]), d.width, d.height);
  }
  QVector<QLineF> segments;
  for (std::size_t j = 0; j < d.traces.size(); ++j) {
    if (!d.shown[j]) continue;
    segments.clear();
    segments.reserve(static_cast<qsizetype>(d.traces[j].points.size()));
    QPointF previous;
    for (const TracePoint& p : d.traces[j].points) {
      const QPointF point(p.column, ValueRow(d.axis, p.value, d.height));
      if (p.joined) segments.append(QLineF(previous, point));
      previous = point;
    }
    painter.setPen(QPen(QColor::fromRgb(kLineColours[j]), 0));
    painter.drawLines(segments);
    if (d.drawLimits && d.limits[j])
      DrawOutOfLimits(painter, d.traces[j], *d.limits[j], d.axis, QColor::fromRgb(kLineColours[j]), d.height,
                      static_cast<int>(j));
  }
}

}  // namespace pindaro
