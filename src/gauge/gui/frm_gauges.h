// The Gauges window: the channels the user chose, WOD and RUDAK alike, each
// as a gauge of the record or frame on show; while listening, of the newest
// frames. The choice is kept between runs.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <vector>

#include "gauge/gauge_board.h"
#include "ui/file_dialog_settings.h"

class QListWidget;

namespace pindaro {

struct AppContext;
class FrmGauges;
class GaugeView;

// The gauge subsystem's windows.
struct GaugeWindows {
  QPointer<FrmGauges> frmGauges;
};

// Where the chosen channels are kept, as their keys ("WOD:28", "A:5").
inline constexpr const char* kGaugeChannelsSetting = "gauges/channels";

class FrmGauges : public QMainWindow {
  Q_OBJECT
 public:
  FrmGauges(AppContext& app, GaugeWindows& windows);

  const GaugeBoard& Board() const { return board_; }
  GaugeView* View() const { return view_; }
  // The channels shown, kept for the next run.
  void SetChannels(std::vector<GaugeChannel> channels);
  // "Choose Channels...": the list of every channel, the shown ones ticked.
  void ChooseChannels();
  QImage Picture() const;

 private:
  // What the gauges show: the newest frame while listening, else the record
  // or frame on show; -1 while none is.
  std::int64_t Target() const;
  // The first size, as much of `wanted` as the screen holds, in the middle
  // of it: a window placed before gives its own place back when shown.
  void FitOnScreen(QSize wanted);
  // Shows the target and paints it at the next pass.
  void Follow();
  void SaveImage();

  AppContext& app_;
  GaugeBoard board_;
  GaugeView* view_ = nullptr;
  FileDialogSettings saveDialog_;
};

// The channels the settings keep, those no longer known left out.
std::vector<GaugeChannel> RememberedGaugeChannels();

// "Show Gauges": the window, created on first use. With no channels chosen
// yet, the list to choose from opens over it.
FrmGauges* ShowGauges(AppContext& app, GaugeWindows& windows);

}  // namespace pindaro
