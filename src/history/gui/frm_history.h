// The History window: up to five channels, WOD and RUDAK alike, over a span
// of what the archive keeps, drawn by the graph core with its zoom, pan,
// cursor readout, limit lines and bands. Each view is read on a thread of
// its own (history_reader.h): while it is read, the last view read stays
// drawn under the new span. A double-click on a point opens the file or pass
// it came from at that record or frame.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <array>
#include <memory>

#include "graph/gui/graph_lines.h"
#include "graph/gui/graph_traces.h"
#include "history/history_feed.h"
#include "history/history_span.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;

namespace pindaro {

struct AppContext;
class GraphPlot;
class HistoryReader;
class HistoryWindows;

class FrmHistory : public QMainWindow {
  Q_OBJECT
 public:
  FrmHistory(AppContext& app, HistoryWindows& windows);
  ~FrmHistory() override;

  // "Draw": the chosen channels over the chosen span.
  void Draw();
  // A view is being read.
  bool Reading() const;
  const GraphLines& Lines() const { return lines_; }
  const HistoryFeed& Feed() const { return feed_; }
  GraphPlot* Plot() const { return plotView_; }
  QString StatusText() const;
  QAction* FitAxisAction() const { return fitAxis_; }
  QAction* ShowLimitsAction() const { return showLimits_; }

 private:
  void BuildControls(QWidget* client);
  void BuildSpanControls(QWidget* client);
  void BuildPlot(QWidget* client);
  void BuildMenu();
  std::optional<HistoryRange> ChosenRange();
  void RequestView();
  void TakeView(const std::shared_ptr<const HistoryView>& view);
  void Redraw();
  void PaintGround();
  void ShowAxisLabels(GraphSpan span, const ValueAxis& axis);
  bool OpenAt(double place, int column);
  void Tell(const std::string& text);

  AppContext& app_;
  HistoryWindows& windows_;
  HistoryFeed feed_;
  std::unique_ptr<HistoryReader> reader_;
  // The coefficients as "Draw" found them: the views read until the next one
  // convert with these.
  std::shared_ptr<const Calibration> calibration_;
  std::array<QComboBox*, kGraphLines> lists_{};
  QComboBox* span_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QLabel* picGraphBox_ = nullptr;
  GraphPlot* plotView_ = nullptr;
  std::array<QLabel*, 5> xLabels_{};
  std::array<QLabel*, 5> yLabels_{};
  QLabel* status_ = nullptr;
  QImage plot_;
  QImage traces_;
  TraceDrawing drawing_;
  GraphLines lines_;
  bool built_ = false;
  bool limitsChosen_ = false;
  QAction* fitAxis_ = nullptr;
  QAction* showLimits_ = nullptr;
  QAction* wholeView_ = nullptr;
  QAction* copyValues_ = nullptr;
};

// View → History: the window, created on first use.
void ShowHistory(AppContext& app, HistoryWindows& windows);

}  // namespace pindaro
