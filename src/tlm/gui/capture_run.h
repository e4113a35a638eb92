// One capture as its frames come, read from a file or heard live. The program
// is busy for as long as the run lasts; the Debug Screen lists the frames as
// they close, and the Rudak Telemetry Data window counts them and steps
// through them. What the window shows of the capture is kept with the windows,
// so that the window, closed meanwhile, can be shown again as it was.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "core/line_list.h"
#include "ui/busy.h"

class QWidget;

namespace pindaro {

struct AppContext;
class FrmTLMData;
class TlmWindows;

class CaptureRun {
 public:
  // Busy with `kind` from here on; `source` names what a link listens to.
  CaptureRun(AppContext& app, TlmWindows& windows, std::string path, Busy::Kind kind, QString source = {});
  ~CaptureRun();
  CaptureRun(const CaptureRun&) = delete;
  CaptureRun& operator=(const CaptureRun&) = delete;

  // The window shows this capture from now on, with no frame of it on show
  // yet (the one on show belonged to the capture before).
  void Begin(bool loading);
  bool begun() const { return begun_; }
  // The Debug Screen lists the lines, when it is open.
  void List(LineList&& lines);
  void SetLoading(bool loading);
  void SetStored(std::int64_t stored);
  // The store now holds the capture's frames, `before` of them until now;
  // with `follow`, the window moves on to the newest when it showed the last.
  void FramesChanged(std::int32_t before, bool follow);
  // Shows the window, bringing it back when it was closed.
  FrmTLMData* Window();
  // No longer busy.
  void End();

 private:
  AppContext& app_;
  TlmWindows& windows_;
  std::string path_;
  std::optional<BusyScope> busy_;
  QPointer<QWidget> waiting_;  // the main window, with the busy pointer while a file is read
  bool begun_ = false;
};

// The Rudak Telemetry Data window for the capture in the store, created as
// the last capture run left it when it does not exist: the View menu's way
// back to it.
FrmTLMData* ShowCaptureWindow(AppContext& app, TlmWindows& windows);

}  // namespace pindaro
