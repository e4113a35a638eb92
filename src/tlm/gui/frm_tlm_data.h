// The Rudak Telemetry Data window: steps through the stored frames of a TLM
// capture, shows each frame's time and position, hands it to its unit's
// decoder and opens the RUDAK panels.
#pragma once

#include <QMainWindow>

#include "core/record_moves.h"

class QCheckBox;
class QLabel;
class QScrollBar;

namespace pindaro {

struct AppContext;
class TlmWindows;

class FrmTLMData : public QMainWindow {
  Q_OBJECT
 public:
  FrmTLMData(AppContext& app, TlmWindows& windows);

  // A button move; acts on a loaded TLM capture only.
  void MoveBy(RecordMove move);

  // While a load runs the moves are disabled and the time label says so in red.
  void SetLoading(bool loading);
  // A new capture is coming: no frame of it is on show yet, so the position
  // goes back to "-" and the dump of the earlier file's frame goes.
  void ForgetFrameOnShow();
  // A WOD load has replaced the frames in the store: the window no longer
  // names a capture and its moves stay off until the next capture load.
  void ShowNoCapture();
  void SetInputFileName(const QString& path);
  void SetReadCount(std::int64_t stored);
  // The scroll bar's range for a load of `count` frames.
  void SetFrameCount(std::int32_t count);
  // Frames have joined a live capture that held `before`: while the newest
  // one was on show (or none yet), the newest is shown now, as ">|" shows it;
  // a frame the user stepped back to stays.
  void FollowNewest(std::int32_t before);

  bool AutoShow() const;  // "Auto Data View"
  bool RawData() const;   // "Show Raw Data"
  // `ShowRawRecord`: the hex dump of the frame on show into lblTemp.
  void ShowRawRecord();

  QLabel* Label(const char* name) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // False while lblPos shows "-": the moves then start from the first frame.
  bool FrameOnShow() const;
  void ShowFrame();
  void OnScrollChanged();
  void OnPanelBox(int panel, bool checked);

  AppContext& app_;
  TlmWindows& windows_;
  QLabel* lblPos_ = nullptr;
  bool frameShown_ = false;  // "-" in lblPos_: nothing shown since the window was made or the load
  QLabel* lblTime_ = nullptr;
  QLabel* lblTemp_ = nullptr;
  QScrollBar* hscroll_ = nullptr;
  QCheckBox* chkAutoShow_ = nullptr;
  QCheckBox* chkRawData_ = nullptr;
};

// Shows the window, creating it when it does not exist.
FrmTLMData* ShowTlmDataWindow(AppContext& app, TlmWindows& windows);

}  // namespace pindaro
