#include <QApplication>
#include <QClipboard>

#include "graph/gui/frm_graph.h"
#include "graph/gui/graph_lines.h"
#include "graph/gui/graph_plot.h"

// The cursor of the graph: where it stands, what it reads, what it copies.
// What it reads is the lines' own (graph_lines.h), once a graph is built
// from the load of now.
namespace pindaro {

std::optional<double> FrmGraph::CursorSnap(double place) const {
  if (!Built()) return std::nullopt;
  return LineSnap(lines_, place);
}

GraphPlot::Readout FrmGraph::CursorReadout(double place) const {
  if (!Built()) return {};
  return LineReadout(*feed_, lines_, place);
}

void FrmGraph::CopyValues() {
  const std::optional<double> place = plotView_->CursorPlace();
  if (!place || !Built()) return;
  const QString line = LineValuesText(*feed_, lines_, *place);
  if (!line.isEmpty()) QApplication::clipboard()->setText(line);
}

}  // namespace pindaro
