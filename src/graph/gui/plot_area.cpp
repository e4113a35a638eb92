#include "graph/gui/plot_area.h"

#include <QPainter>
#include <algorithm>

namespace pindaro {

// Liang and Barsky's: the line as a + t (b - a), t in 0 .. 1, narrowed by each
// edge in turn.
std::optional<QLineF> CutLine(const QLineF& line, const QRectF& rect) {
  const double dx = line.dx(), dy = line.dy();
  double from = 0, to = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {line.x1() - rect.left(), rect.right() - line.x1(), line.y1() - rect.top(),
                       rect.bottom() - line.y1()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;  // parallel to the edge, outside it
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      from = std::max(from, t);
    else
      to = std::min(to, t);
    if (from > to) return std::nullopt;
  }
  const QPointF a = line.p1(), d(dx, dy);
  // An end inside stays exactly where it was.
  return QLineF(from == 0 ? a : a + from * d, to == 1 ? line.p2() : a + to * d);
}

void DrawCutLines(QPainter& painter, const QVector<QLineF>& lines, const PlotArea& area) {
  if (!area.cut) {
    painter.drawLines(lines);
    return;
  }
  QVector<QLineF> inside;
  inside.reserve(lines.size());
  const QRectF rect = area.Rect();
  for (const QLineF& line : lines)
    if (const std::optional<QLineF> cut = CutLine(line, rect)) inside.append(*cut);
  painter.drawLines(inside);
}

void FillCutPolygon(QPainter& painter, const QPolygonF& polygon, const PlotArea& area) {
  painter.setPen(Qt::NoPen);
  painter.drawPolygon(area.cut ? polygon.intersected(QPolygonF(area.Rect())) : polygon);
}

}  // namespace pindaro
