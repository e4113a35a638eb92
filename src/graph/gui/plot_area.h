// The plot area that traces and their marks are drawn on, and the cutting of
// what is drawn at its edges. A raster image cuts at its own edges; an SVG
// page of this toolkit's version ignores a painter's clip, so a picture
// painted as lines cuts every line and shape itself.
#pragma once

#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <QVector>
#include <optional>

class QPainter;

namespace pindaro {

struct PlotArea {
  int width = 0;  // in pixels
  int height = 0;
  bool cut = false;  // whether what is drawn is cut at the edges here
  // The pixel centres of the area: the columns 0 .. width - 1, the rows 0 .. height - 1.
  QRectF Rect() const { return {0, 0, static_cast<double>(width - 1), static_cast<double>(height - 1)}; }
};

// The part of `line` inside `rect` (its edges included); none when it misses.
std::optional<QLineF> CutLine(const QLineF& line, const QRectF& rect);

// The segments with the painter's pen, each cut to the area when it cuts.
void DrawCutLines(QPainter& painter, const QVector<QLineF>& lines, const PlotArea& area);
// A polygon filled with the painter's brush, cut to the area when it cuts.
void FillCutPolygon(QPainter& painter, const QPolygonF& polygon, const PlotArea& area);

}  // namespace pindaro
