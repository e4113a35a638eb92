#include "tlm/gui/tlm_commands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "tlm/capture_reader.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/regular_file.h"

namespace pindaro {
namespace {

// Holds a flag and the main window's busy pointer for the length of a load,
// so that no way out of it leaves either behind.
class LoadGuard {
 public:
  explicit LoadGuard(AppContext& app) : app_(app), window_(app.frmPindaro) {
    app_.loadRunning = true;
    if (window_) window_->setCursor(Qt::WaitCursor);
  }
  ~LoadGuard() {
    app_.loadRunning = false;
    if (window_) window_->unsetCursor();
  }
  LoadGuard(const LoadGuard&) = delete;
  LoadGuard& operator=(const LoadGuard&) = delete;

 private:
  AppContext& app_;
  QPointer<QWidget> window_;
};

// Lets pending window events run once enough work has been done since the
// last time. False once the user has asked the program to end.
class EventPasses {
 public:
  EventPasses(AppContext& app, int intervalMs) : app_(app), intervalMs_(intervalMs) { timer_.start(); }

  bool Pass() {
    if (timer_.elapsed() >= intervalMs_) {
      QCoreApplication::processEvents();
      timer_.restart();
    }
    return !app_.endRequested;
  }

 private:
  AppContext& app_;
  int intervalMs_;
  QElapsedTimer timer_;
};

// Reads the chosen capture while the windows stay usable.
void ReadTlmFile(AppContext& app, TlmWindows& windows, const std::string& path, const TlmLoadPacing& pacing) {
  // A pipe or a device is refused before it is opened, as a file that cannot
  // be opened: the open itself could wait for ever.
  if (std::optional<std::string> reason = NotARegularFile(path)) {
    const CaptureError refused{CaptureErrorKind::OpenFailed, 0, path, std::move(*reason)};
    app.platform.messages->ShowMessage(app.DialogParent(), refused.Message());
    return;
  }
  const QString shownPath = QString::fromStdString(path);

  std::optional<LoadGuard> guard(std::in_place, app);
  EventPasses passes(app, pacing.eventPassMs);
  // The window is prepared once the file has given its first bytes: a file
  // that cannot be read at all changes nothing.
  bool started = false;
  auto start = [&] {
    started = true;
    FrmTLMData* w = ShowTlmDataWindow(app, windows);
    w->SetLoading(true);
    w->SetInputFileName(shownPath);
    // The frame on show belonged to the file before.
    w->ForgetFrameOnShow();
  };

  const std::size_t slice = static_cast<std::size_t>(std::max(pacing.linesPerSlice, 1));
  auto progress = [&](const CaptureProgress& p) {
    if (!started && p.bytesRead > 0) start();
    // A Debug Screen closed during the load stays closed until the next one.
    for (std::size_t at = 0; at < p.newLines.size(); at += slice) {
      if (windows.frmDebug)
        windows.frmDebug->AppendLines(p.newLines.subspan(at, std::min(slice, p.newLines.size() - at)));
      if (!passes.Pass()) return false;
    }
    if (windows.frmTLMData && started) windows.frmTLMData->SetReadCount(p.stored);
    return passes.Pass();
  };

  CaptureResult result = ReadCaptureFile(path, progress);
  // The program is ending: nothing more to show or keep.
  if (app.endRequested) return;
  if (result.error && !started && result.file.framesRead == 0) {
    guard.reset();
    app.platform.messages->ShowMessage(app.DialogParent(), result.error->Message());
    return;
  }

  // A read that failed part way keeps the frames read until then.
  const std::int64_t stored = result.file.Stored();
  CommitCaptureFile(app.state.loaded, std::move(result.file), path);
  // A file without bytes shows the window only now. Closed during the load, it
  // comes back: it is the only way to the frames just stored. One that stayed
  // open is not raised again over the user's work.
  if (!started || !windows.frmTLMData) start();
  FrmTLMData* w = windows.frmTLMData;
  w->SetLoading(false);
  // Also for a file without frames: the count shown is this file's, never the
  // count of the file before it.
  w->SetReadCount(stored);
  w->SetFrameCount(app.state.loaded.gRecordCount());
  guard.reset();
  if (result.error) app.platform.messages->ShowMessage(app.DialogParent(), result.error->Message());
}

}  // namespace

void OpenTlmFile(AppContext& app, TlmWindows& windows, const TlmLoadPacing& pacing) {
  if (app.RefuseWhileLoading()) return;
  // Shown before the dialog, so it is there even when the user cancels.
  ShowDebugScreen(windows);

  FileDialogSettings& dialog = app.cdDataFile;
  dialog.filter = "All Files (*.*)|*.*";
  dialog.initialDirectory = app.DataFolder();
  dialog.cancelError = true;
  if (!app.platform.fileDialog->ShowOpen(app.DialogParent(), dialog)) return;
  ReadTlmFile(app, windows, dialog.fileName, pacing);
}

void OpenTlmPath(AppContext& app, TlmWindows& windows, const std::string& path, const TlmLoadPacing& pacing) {
  if (app.RefuseWhileLoading()) return;
  ShowDebugScreen(windows);
  app.cdDataFile.fileName = path;
  ReadTlmFile(app, windows, path, pacing);
}

}  // namespace pindaro
