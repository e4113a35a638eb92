// The graph window: up to five channels of the loaded WOD file drawn over the
// whole file, kept in a backing image that the window shows.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "graph/graph_data.h"

#include "ui/file_dialog_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;

namespace pindaro {

struct AppContext;
class FrmGraph;
class GraphPlot;

// The graph subsystem's windows.
struct GraphWindows {
  QPointer<FrmGraph> frmGraph;
};

class FrmGraph : public QMainWindow {
  Q_OBJECT
 public:
  // Fills the lists from the loaded file's layout; they keep their items while
  // the window lives.
  FrmGraph(AppContext& app, GraphWindows& windows);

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

  QAction* CopyImageAction() const { return copyImage_; }
  QAction* SaveImageAction() const { return saveImage_; }
  QAction* FitAxisAction() const { return fitAxis_; }
  QAction* ShowLimitsAction() const { return showLimits_; }
  QAction* WholeFileAction() const { return wholeFile_; }
  QAction* CopyValuesAction() const { return copyValues_; }
  QAction* SaveRangeAction() const { return saveRange_; }

 private:
  QLabel* Label(const QString& name) const;
  void ShowPlot();
  void ClearPlot();
  // Draws the built lines over the visible range, with its labels.
  void Redraw();
  // Whether a graph is built and the loaded data is still the load it read.
  bool Built() const;
  // Another load replaced what the graph was built from: nothing of the old
  // graph may be read against the new data, so it goes, with a word why.
  void DataReplaced();
  // The drawn traces, the values read and the axis labels go; the channels
  // chosen stay.
  void ForgetBuiltGraph();
  void CopyValues();
  void SaveImage();
  void SaveVisibleRange();
  void ShowMenu(const QPoint& globalPos);

  AppContext& app_;
  std::array<QComboBox*, 5> lists_{};
  QLabel* picGraphBox_ = nullptr;
  GraphPlot* plotView_ = nullptr;
  QImage plot_;
  QImage traces_;  // the same traces on a transparent ground
  // What the last "Build Graph" read: each line's item (-1: none) and values.
  std::array<int, 5> items_{-1, -1, -1, -1, -1};
  std::array<std::shared_ptr<const std::vector<double>>, 5> values_{};
  std::int64_t builtCount_ = 0;
  std::uint64_t builtGeneration_ = 0;  // the store's generation the graph read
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

// "&View Graph": the window, created and filled on first use. Without a loaded
// data file it says so and does not open.
void ShowGraph(AppContext& app, GraphWindows& windows);

}  // namespace pindaro
