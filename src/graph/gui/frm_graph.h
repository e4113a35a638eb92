// The graph window: up to five channels of the loaded WOD file or capture
// drawn over the whole file or pass, kept in a backing image that the window
// shows. What it draws comes from a feed (core/graph_feed.h), so both kinds
// of data are drawn by the same code; a capture's graph grows as frames come.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/graph_feed.h"
#include "graph/graph_data.h"
#include "graph/graph_series.h"
#include "graph/gui/graph_lines.h"
#include "graph/gui/graph_plot.h"
#include "graph/gui/graph_traces.h"

#include "ui/file_dialog_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;

namespace pindaro {

struct AppContext;
class FrmGraph;
class GraphPlot;

// What a graph window was opened on.
enum class GraphKind { Wod, Capture };

// The graph subsystem's windows.
struct GraphWindows {
  QPointer<FrmGraph> frmGraph;
};

class FrmGraph : public QMainWindow {
  Q_OBJECT
 public:
  // Fills the lists from the feed's channels; they keep their items while the
  // window lives.
  using FeedMaker = std::function<std::unique_ptr<GraphFeed>()>;
  FrmGraph(AppContext& app, GraphWindows& windows, GraphKind kind, FeedMaker makeFeed);
  GraphKind Kind() const { return kind_; }

  // "Build Graph".
  void BuildGraph();
  // "Clear Graph".
  void ClearGraph();

  // The traces as drawn over the plot area's ground, its size; the window
  // shows them over the grid lines.
  const QImage& PlotImage() const { return plot_; }
  // Where the traces are explored: the visible range and the cursor.
  GraphPlot* Plot() const { return plotView_; }
  // What the window shows of the graph, labels included: what "Copy Image"
  // and "Save Image As..." give.
  QImage Picture() const;
  // The same picture painted on `painter` (an SVG or PDF page), the traces
  // as lines; Picture's size.
  void PaintPicture(QPainter& painter);
  QSize PictureSize() const;

  QAction* CopyImageAction() const { return copyImage_; }
  QAction* SaveImageAction() const { return saveImage_; }
  QAction* FitAxisAction() const { return fitAxis_; }
  QAction* ShowLimitsAction() const { return showLimits_; }
  QAction* WholeFileAction() const { return wholeFile_; }
  QAction* CopyValuesAction() const { return copyValues_; }
  QAction* SaveRangeAction() const { return saveRange_; }
  // What the window says of the data it could not draw ("3 frames hold no
  // time..."); empty when nothing.
  QString StatusText() const;

 private:
  QLabel* Label(const QString& name) const;
  void ShowPlot();
  void ClearPlot();
  // Draws the built lines over the visible range, with its labels.
  void Redraw();
  // Whether a graph is built from the load of now (perhaps still without
  // anything to draw), and whether it has something to draw.
  bool Current() const;
  bool Built() const;
  // Frames heard since the graph was built join its traces.
  void DataAppended();
  void GrowthRedraw();
  void ShowStatus();
  // Another load replaced what the graph was built from: nothing of the old
  // graph may be read against the new data, so it goes, with a word why.
  void DataReplaced();
  // The drawn traces, the values read and the axis labels go; the channels
  // chosen stay.
  void ForgetBuiltGraph();
  void RememberChannels() const;
  void ChooseRememberedChannels();
  // What the cursor reads at `place`, and where it stands (graph_lines.h).
  std::optional<double> CursorSnap(double place) const;
  GraphPlot::Readout CursorReadout(double place) const;
  void CopyValues();
  // The three ticks between the ends of the time axis (a label, a mark below
  // the plot, a grid line in it) at the quarter points as designed, or where
  // `ticks` has them, each labelled; those not needed are hidden. Kept in
  // frm_graph_axis.cpp.
  void KeepTickPlaces();
  void PlaceTicks(const GraphSpan& span, const std::optional<std::vector<GraphFeed::Tick>>& ticks);
  struct TickWidgets {
    QLabel* label = nullptr;
    QWidget* mark = nullptr;
    QWidget* grid = nullptr;
    QRect labelAt, markAt, gridAt;  // as designed
    bool used = true;
  };
  std::array<TickWidgets, 3> ticks_{};
  void SaveImage();
  void SaveVisibleRange();
  void ShowMenu(const QPoint& globalPos);

  AppContext& app_;
  std::array<QComboBox*, 5> lists_{};
  QLabel* picGraphBox_ = nullptr;
  GraphPlot* plotView_ = nullptr;
  QImage plot_;
  QImage traces_;         // the same traces on a transparent ground
  TraceDrawing drawing_;  // what they were drawn from
  GraphKind kind_;
  FeedMaker makeFeed_;
  // Reads the load of generation feedGeneration_; another load gets a new one.
  std::unique_ptr<GraphFeed> feed_;
  std::uint64_t feedGeneration_ = 0;
  std::uint64_t builtGeneration_ = 0;  // the load the graph was built from
  // What the last "Build Graph" read.
  GraphLines lines_;
  bool built_ = false;
  std::int64_t readItems_ = 0;                  // the records or frames the series hold
  std::array<std::size_t, 5> gapMeasuredAt_{};  // each series' size when its break gap was found
  bool growing_ = false;                        // the view follows new data: its redraw is paced
  QTimer redrawLater_;
  QElapsedTimer lastGrowthRedraw_;
  QAction* copyImage_ = nullptr;
  QAction* saveImage_ = nullptr;
  QAction* fitAxis_ = nullptr;
  QAction* showLimits_ = nullptr;
  bool limitsChosen_ = false;  // the user has set "Show Limits"
  QAction* wholeFile_ = nullptr;
  QAction* copyValues_ = nullptr;
  QAction* saveRange_ = nullptr;
  FileDialogSettings saveDialog_;
  FileDialogSettings csvDialog_;
};

// "&View Graph": the window, created and filled on first use from the feed
// `makeFeed` gives. Without a loaded data file it says so and does not open.
// A window open on the other kind of data gives way to a new one.
// Where the channels last chosen for a kind of data are kept between runs.
QString GraphChannelsSetting(GraphKind kind);

void ShowGraph(AppContext& app, GraphWindows& windows, GraphKind kind, const FrmGraph::FeedMaker& makeFeed);

}  // namespace pindaro
