// The limits drawn with a trace: a dashed line at each limit of its channel,
// in the trace's colour, and its stretches beyond them drawn thick, with a
// band of the level's colour along the foot of the plot where they lie. Each
// line has a band of its own, line 1 lowest, so that a trace above or below
// the axis still shows when it was beyond its limits.
#pragma once

#include <QColor>

#include "core/limits.h"
#include "graph/graph_data.h"
#include "graph/gui/plot_area.h"

class QPainter;

namespace pindaro {

// Red limits in long dashes, yellow in short, so that the two stay apart
// where colour does not.
void DrawLimitLines(QPainter& painter, const ChannelLimits& limits, const ValueAxis& axis, const QColor& colour,
                    const PlotArea& area);
void DrawOutOfLimits(QPainter& painter, const ReducedTrace& trace, const ChannelLimits& limits, const ValueAxis& axis,
                     const QColor& colour, const PlotArea& area, int line);

// The height of each line's band, in pixels.
inline constexpr int kLimitBandHeight = 4;
// A lone point beyond the limits (one record or frame, a spike) would be a
// dot of the thick pen's width: it is marked by a diamond this far from its
// centre to each corner, over a band at least twice as wide.
inline constexpr int kLoneMarkReach = 5;

}  // namespace pindaro
