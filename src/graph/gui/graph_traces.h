// The traces as the plot area shows them, on any painter: the window's
// backing image, or an SVG or PDF page where they stay lines.
#pragma once

#include <QColor>
#include <array>

#include "core/limits.h"
#include "graph/graph_data.h"

class QPainter;

namespace pindaro {

// The segment colour of Line 1 .. Line 5.
inline constexpr QRgb kLineColours[kGraphLines] = {0x0000FF, 0xFF0000, 0x008000, 0xFF00FF, 0x000000};

struct TraceDrawing {
  std::array<ReducedTrace, kGraphLines> traces{};
  std::array<bool, kGraphLines> shown{};  // a channel is chosen for the line
  std::array<const ChannelLimits*, kGraphLines> limits{};
  ValueAxis axis{};
  bool drawLimits = false;
  int width = 0;  // the plot area in pixels
  int height = 0;
  // Whether the lines are cut at the plot's edges as they are drawn, for a
  // painter that does not cut them itself (see plot_area.h).
  bool cut = false;
};

// The limit lines, then each trace as one batch of the segments between its
// kept points (not as a polyline: Qt sets one pixel beyond a point where a
// polyline turns back, which a record-by-record drawing would not show),
// with its stretches beyond its limits.
void PaintTraces(QPainter& painter, const TraceDrawing& drawing);

}  // namespace pindaro
