// The graph window: up to five channels of the loaded WOD file drawn over the
// whole file, kept in a backing image that the window shows.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <array>

#include "ui/file_dialog_settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;

namespace pindaro {

struct AppContext;
class FrmGraph;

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

  // The traces as drawn, the size of the plot area.
  const QImage& PlotImage() const { return plot_; }
  // What the window shows of the graph, labels included: what "Copy Image"
  // and "Save Image As..." give.
  QImage Picture() const;

  QAction* CopyImageAction() const { return copyImage_; }
  QAction* SaveImageAction() const { return saveImage_; }
  QAction* FitAxisAction() const { return fitAxis_; }

 private:
  QLabel* Label(const QString& name) const;
  void ShowPlot();
  void ClearPlot();
  void SaveImage();

  AppContext& app_;
  std::array<QComboBox*, 5> lists_{};
  QLabel* picGraphBox_ = nullptr;
  QImage plot_;
  QAction* copyImage_ = nullptr;
  QAction* saveImage_ = nullptr;
  QAction* fitAxis_ = nullptr;
  FileDialogSettings saveDialog_;
};

// "&View Graph": the window, created and filled on first use. Without a loaded
// data file it says so and does not open.
void ShowGraph(AppContext& app, GraphWindows& windows);

}  // namespace pindaro
