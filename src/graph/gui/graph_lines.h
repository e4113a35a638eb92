// What a graph window draws and reads, whatever window it is: the five
// lines' channels and series, read through a feed (core/graph_feed.h). The
// graph of the loaded data and the History window both draw and read their
// lines here, so their traces, limits and cursor are the same.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/graph_feed.h"
#include "core/time_series.h"
#include "graph/graph_data.h"
#include "graph/graph_series.h"
#include "graph/gui/graph_plot.h"
#include "graph/gui/graph_traces.h"

namespace pindaro {

struct GraphLines {
  std::array<int, kGraphLines> items{-1, -1, -1, -1, -1};  // each line's channel; -1: none
  // Each line's series, shared between lines of the same channel.
  std::array<std::shared_ptr<TimeSeries>, kGraphLines> series{};
};

// What the cursor reads at a place: the record or frame of the traced point
// nearest it, and for each line the point of its own trace nearest it (in a
// capture, frames carry some channels each).
struct CursorPoints {
  std::int64_t item = -1;                                        // the record or frame the cursor stands on
  std::array<std::optional<std::int64_t>, kGraphLines> lines{};  // each line's record or frame
};
std::optional<CursorPoints> LinePointsAt(const GraphLines& lines, double place);
// The place of the point the cursor stands on.
std::optional<double> LineSnap(const GraphLines& lines, double place);
GraphPlot::Readout LineReadout(const GraphFeed& feed, const GraphLines& lines, double place);
// "Copy Values": the time, then each line's value, tab-separated.
QString LineValuesText(const GraphFeed& feed, const GraphLines& lines, double place);

// The lines' traces over `span`, the axis (fitted to what is in view when
// `fitAxis`), and each line's limits, into `d` (its width and height set).
// Whether any limit lies on the axis.
bool ReduceLines(const GraphFeed& feed, const GraphLines& lines, GraphSpan span, bool fitAxis, TraceDrawing& d);

}  // namespace pindaro
