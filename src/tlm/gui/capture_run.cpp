/*
 * Drives the Rudak Telemetry Data and Debug Screen windows for one capture run, and records in
 * windows_.capture what the data window shows, so that ShowCaptureWindow can rebuild a closed
 * window from it. The constructor takes the busy scope and, for a load, puts the wait cursor on
 * the main window. End, also run by the destructor, releases both and may be called more than
 * once.
 */
#include "tlm/gui/capture_run.h"

#include <QWidget>

#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/app_context.h"

namespace pindaro {
namespace {

void Apply(const CaptureView& view, std::int32_t frames, FrmTLMData& w) {
  w.SetLoading(view.loading);
  w.SetInputFileName(view.path);
  w.SetReadCount(view.stored);
  w.SetFrameCount(frames);
}

}  // namespace

CaptureRun::CaptureRun(AppContext& app, TlmWindows& windows, std::string path, Busy::Kind kind, QString source)
    : app_(app), windows_(windows), path_(std::move(path)) {
  busy_.emplace(app_.busy, kind, std::move(source));
  if (kind == Busy::Kind::Loading && app_.frmPindaro) {
    waiting_ = app_.frmPindaro;
    waiting_->setCursor(Qt::WaitCursor);
  }
}

CaptureRun::~CaptureRun() { End(); }

void CaptureRun::Begin(bool loading) {
  begun_ = true;
  windows_.capture = CaptureView{QString::fromStdString(path_), loading, 0};
  FrmTLMData* w = ShowTlmDataWindow(app_, windows_);
  Apply(windows_.capture, app_.state.loaded.gRecordCount(), *w);
  w->ForgetFrameOnShow();
}

void CaptureRun::List(LineList&& lines) {
  if (windows_.frmDebug) windows_.frmDebug->AppendLines(std::move(lines));
}

void CaptureRun::SetLoading(bool loading) {
  windows_.capture.loading = loading;
  if (windows_.frmTLMData) windows_.frmTLMData->SetLoading(loading);
}

void CaptureRun::SetStored(std::int64_t stored) {
  windows_.capture.stored = stored;
  if (windows_.frmTLMData) windows_.frmTLMData->SetReadCount(stored);
}

void CaptureRun::FramesChanged(std::int32_t before, bool follow) {
  FrmTLMData* w = windows_.frmTLMData;
  if (!w) return;
  w->SetFrameCount(app_.state.loaded.gRecordCount());
  if (follow) w->FollowNewest(before);
}

FrmTLMData* CaptureRun::Window() { return ShowCaptureWindow(app_, windows_); }

void CaptureRun::End() {
  // Resetting the optional ends the busy scope; the QPointer clears itself when the main window is
  // gone, so the cursor is unset only on a living widget.
  busy_.reset();
  if (waiting_) waiting_->unsetCursor();
  waiting_.clear();
}

FrmTLMData* ShowCaptureWindow(AppContext& app, TlmWindows& windows) {
  const bool existed = !windows.frmTLMData.isNull();
  FrmTLMData* w = ShowTlmDataWindow(app, windows);
  if (!existed) {
    // A new window shows the last run's view when the store has data or the program is busy;
    // otherwise it says there is no capture.
    if (app.state.loaded.HasTlmData() || app.busy.Any())
      Apply(windows.capture, app.state.loaded.gRecordCount(), *w);
    else
      w->ShowNoCapture();
    // A new window shows no frame ("-"): nor do the panels and the gauges.
    if (app.state.loaded.HasTlmData()) w->ForgetFrameOnShow();
  }
  return w;
}

}  // namespace pindaro
