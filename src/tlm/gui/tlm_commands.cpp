#include "tlm/gui/tlm_commands.h"

#include <QWidget>
#include <memory>
#include <optional>

#include "tlm/capture_reader.h"
#include "tlm/gui/capture_load.h"
#include "tlm/gui/capture_run.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_windows.h"
#include "tlm/rudak_csv.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/regular_file.h"

namespace pindaro {
namespace {

// One load, from the first batch to its end; the load's handlers hold it.
class TlmLoadRun {
 public:
  TlmLoadRun(AppContext& app, TlmWindows& windows, const std::string& path, TlmLoadOptions options)
      : app_(app),
        windows_(windows),
        path_(path),
        options_(std::move(options)),
        run_(app, windows, path, Busy::Kind::Loading) {}

  void Batch(CaptureBatch& batch) {
    // The program is ending: the rest of the file is not read, nor shown.
    if (app_.endRequested) {
      if (windows_.load) windows_.load->Cancel();
      return;
    }
    // The window is prepared once the file has given its first bytes: a file
    // that cannot be read at all changes nothing.
    if (!run_.begun() && batch.bytesRead > 0) run_.Begin(/*loading=*/true);
    // A Debug Screen closed during the load stays closed until the next one.
    run_.List(std::move(batch.lines));
    if (run_.begun()) run_.SetStored(batch.stored);
    if (options_.afterBatch) options_.afterBatch();
  }

  void Done(CaptureResult& result) {
    if (windows_.load) windows_.load->deleteLater();
    // The program is ending: nothing more to show or keep.
    if (app_.endRequested) {
      run_.End();
      return;
    }
    if (result.error && !run_.begun() && result.file.framesRead == 0) {
      run_.End();
      app_.platform.messages->ShowMessage(app_.DialogParent(), result.error->Message());
      return;
    }
    // A read that failed part way keeps the frames read until then.
    const std::int64_t stored = result.file.Stored();
    CommitCaptureFile(app_.state.loaded, std::move(result.file), path_);
    emit app_.dataEvents.replaced();
    emit app_.dataEvents.fileOpened(QString::fromStdString(path_));
    // A file without bytes shows the window only now. Closed during the load,
    // it comes back: it is the only way to the frames just stored. One that
    // stayed open is not raised again over the user's work.
    if (!run_.begun())
      run_.Begin(/*loading=*/true);
    else if (!windows_.frmTLMData)
      run_.Window();
    run_.SetLoading(false);
    // Also for a file without frames: the count shown is this file's, never
    // the count of the file before it.
    run_.SetStored(stored);
    run_.FramesChanged(0, /*follow=*/false);
    run_.End();
    if (result.error) app_.platform.messages->ShowMessage(app_.DialogParent(), result.error->Message());
  }

 private:
  AppContext& app_;
  TlmWindows& windows_;
  std::string path_;
  TlmLoadOptions options_;
  CaptureRun run_;
};

// Starts reading the chosen capture; the windows stay usable meanwhile.
void ReadTlmFile(AppContext& app, TlmWindows& windows, const std::string& path, const TlmLoadOptions& options) {
  // A pipe or a device is refused before it is opened, as a file that cannot
  // be opened: the open itself could wait for ever.
  if (std::optional<std::string> reason = NotARegularFile(path)) {
    const CaptureError refused{CaptureErrorKind::OpenFailed, 0, path, std::move(*reason)};
    app.platform.messages->ShowMessage(app.DialogParent(), refused.Message());
    return;
  }
  auto run = std::make_shared<TlmLoadRun>(app, windows, path, options);
  CaptureLoad::Handlers handlers{[run](CaptureBatch& b) { run->Batch(b); }, [run](CaptureResult& r) { run->Done(r); }};
  windows.load = new CaptureLoad(path, std::move(handlers), &windows);
  windows.load->Start();
}

}  // namespace

void OpenTlmFile(AppContext& app, TlmWindows& windows, const TlmLoadOptions& options) {
  if (app.RefuseWhileLoading()) return;
  // Shown before the dialog, so it is there even when the user cancels.
  ShowDebugScreen(windows);

  FileDialogSettings& dialog = app.cdDataFile;
  dialog.filter = "All Files (*.*)|*.*";
  dialog.initialDirectory = app.DataFolder();
  dialog.cancelError = true;
  if (!app.platform.fileDialog->ShowOpen(app.DialogParent(), dialog)) return;
  ReadTlmFile(app, windows, dialog.fileName, options);
}

void OpenTlmPath(AppContext& app, TlmWindows& windows, const std::string& path, const TlmLoadOptions& options) {
  if (app.RefuseWhileLoading()) return;
  ShowDebugScreen(windows);
  app.cdDataFile.fileName = path;
  ReadTlmFile(app, windows, path, options);
}

std::optional<std::string> WriteRudakCsvCommand(AppContext& app) {
  if (app.RefuseWhileLoading()) return std::nullopt;
  const std::string output = RudakCsvPath(app.state.loaded.gInputFileName);
  // As with the WOD export, the dialog then holds the export's path.
  if (!RudakCsvRefusal(app.state)) {
    app.cdDataFile.filter = "Text Files (*.CSV)|*.CSV";
    app.cdDataFile.fileName = output;
  }
  if (const auto message = WriteRudakCsv(app.state, output)) {
    app.platform.messages->ShowMessage(app.DialogParent(), *message);
    return std::nullopt;
  }
  return output;
}

}  // namespace pindaro
