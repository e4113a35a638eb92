#include "wod/gui/wod_commands.h"

#include <QElapsedTimer>
#include <QLabel>
#include <memory>
#include <optional>
#include <utility>

#include "core/text.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/regular_file.h"
#include "wod/gui/frm_wod_file.h"
#include "wod/gui/wod_load.h"
#include "wod/gui/wod_windows.h"
#include "wod/wod_csv.h"
#include "wod/wod_reader.h"

namespace pindaro {
namespace {

FrmWODFile* NewWodWindow(AppContext& app, WodWindows& windows) { return new FrmWODFile(app, windows); }

QString Plain(double value) { return QString::fromStdString(PlainForm(value)); }

// A counter label repainted from inside a long handler: repainting costs far
// more than reading a record, so the screen follows at about 30 frames a second.
class CounterRepaint {
 public:
  void Set(QLabel* label, const QString& text, bool final) {
    label->setText(text);
    if (final || !timer_.isValid() || timer_.elapsed() >= 33) {
      label->repaint();
      timer_.restart();
    }
  }

 private:
  QElapsedTimer timer_;
};

// The header labels a load overwrites, so that a failed load can put them back.
struct HeaderTexts {
  static constexpr const char* kNames[] = {"lblCollInterval", "lblNumChan", "lblStart", "lblReadCount"};
  QString texts[4];
  void Save(const FrmWODFile& w) {
    for (int i = 0; i < 4; ++i) texts[i] = w.Label(kNames[i])->text();
  }
  void Restore(FrmWODFile& w) const {
    for (int i = 0; i < 4; ++i) w.Label(kNames[i])->setText(texts[i]);
  }
};

// One load, from the header to its end; the load's handlers hold it. The
// program is busy loading meanwhile, so nothing else is opened or exported.
class WodLoadRun {
 public:
  WodLoadRun(AppContext& app, WodWindows& windows, std::string path)
      : app_(app),
        windows_(windows),
        path_(std::move(path)),
        // How the window stood before, so that a failed read leaves it that way.
        existed_(!windows.frmWODFile.isNull()),
        wasVisible_(existed_ && windows.frmWODFile->isVisible()),
        busy_(std::in_place, app.busy, Busy::Kind::Loading, QString(Busy::kWodFile)) {}

  void Batch(const WodBatch& batch) {
    // The program is ending: the rest of the file is not read, nor shown.
    if (app_.endRequested) {
      if (windows_.load) windows_.load->Cancel();
      return;
    }
    if (batch.header) ShowHeader(*batch.header);
    if (batch.records && windows_.frmWODFile)
      readCounter_.Set(windows_.frmWODFile->Label("lblReadCount"), Plain(*batch.records), false);
  }

  void Done(WodReadResult& result) {
    if (windows_.load) windows_.load->deleteLater();
    busy_.reset();
    if (app_.endRequested) return;
    if (auto* error = std::get_if<WodError>(&result)) return Failed(*error);
    CommitWodFile(app_.state.loaded, std::move(std::get<WodFile>(result)), path_);
    emit app_.dataEvents.replaced();
    emit app_.dataEvents.fileOpened(QString::fromStdString(path_));
    // The capture's frames are gone from the store; its window lets go of them.
    emit windows_.wodLoaded();
    FrmWODFile* w = ShowWindow(windows_.frmWODFile, [this] { return NewWodWindow(app_, windows_); });
    readCounter_.Set(w->Label("lblReadCount"), Plain(app_.state.loaded.gRecordCount()), true);
    // Showing the window activates it, and activation goes to the first record;
    // not every platform reports that activation, so the move is made here too.
    w->OnActivate();
  }

 private:
  void ShowHeader(const WodHeader& h) {
    FrmWODFile* w = EnsureWindow(windows_.frmWODFile, [this] { return NewWodWindow(app_, windows_); });
    previous_.emplace();
    previous_->Save(*w);
    w->Label("lblCollInterval")->setText(Plain(h.collInterval));
    w->Label("lblNumChan")->setText(Plain(h.numChannels));
    w->Label("lblStart")->setText(QString::fromStdString(FormatDateMDY(h.startTime)));
    ShowWindow(windows_.frmWODFile, [this] { return NewWodWindow(app_, windows_); });
    w->repaint();
  }

  void Failed(const WodError& error) {
    if (previous_ && windows_.frmWODFile) {
      if (!existed_) {
        CloseWindow(windows_.frmWODFile);
      } else {
        previous_->Restore(*windows_.frmWODFile);
        if (!wasVisible_) windows_.frmWODFile->hide();
      }
    }
    app_.platform.messages->ShowMessage(app_.DialogParent(), error.Message());
  }

  AppContext& app_;
  WodWindows& windows_;
  std::string path_;
  bool existed_;
  bool wasVisible_;
  std::optional<HeaderTexts> previous_;
  CounterRepaint readCounter_;
  std::optional<BusyScope> busy_;
};

}  // namespace

void OpenWodFile(AppContext& app, WodWindows& windows) {
  if (app.RefuseWhileLoading()) return;
  FileDialogSettings& dialog = app.cdDataFile;
  dialog.filter = "All Files (*.*)|*.*";
  dialog.initialDirectory = app.DataFolder();
  dialog.cancelError = true;
  if (!app.platform.fileDialog->ShowOpen(app.DialogParent(), dialog)) return;
  OpenWodPath(app, windows, dialog.fileName);
}

void OpenWodPath(AppContext& app, WodWindows& windows, const std::string& path) {
  if (app.RefuseWhileLoading()) return;
  app.cdDataFile.fileName = path;
  // A pipe or a device is refused before it is opened, as a file that cannot
  // be opened: the open itself could wait for ever.
  if (std::optional<std::string> reason = NotARegularFile(path)) {
    const WodError refused{WodErrorKind::OpenFailed, 0, path, std::move(*reason)};
    app.platform.messages->ShowMessage(app.DialogParent(), refused.Message());
    return;
  }
  auto run = std::make_shared<WodLoadRun>(app, windows, path);
  WodLoad::Handlers handlers{[run](WodBatch& b) { run->Batch(b); }, [run](WodReadResult& r) { run->Done(r); }};
  windows.load = new WodLoad(path, std::move(handlers), &windows);
  windows.load->Start();
}

std::optional<std::string> WriteWodCsvCommand(AppContext& app, WodWindows& windows) {
  if (app.RefuseWhileLoading()) return std::nullopt;
  CounterRepaint writeCounter;
  QLabel* counter = nullptr;
  std::int32_t written = 0;
  const std::string output = WodCsvPath(app.state.loaded.gInputFileName);
  // Once there is a WOD file to export, the dialog holds the export's path,
  // written or not: a later dialog starts at it.
  if (!WodCsvRefusal(app.state)) {
    app.cdDataFile.filter = "Text Files (*.CSV)|*.CSV";
    app.cdDataFile.fileName = output;
  }
  const auto message = WriteWodCsv(app.state, output, [&](std::int32_t k) {
    if (!counter || !windows.frmWODFile) {
      FrmWODFile* w = EnsureWindow(windows.frmWODFile, [&app, &windows] { return NewWodWindow(app, windows); });
      counter = w->Label("lblWriteCount");
    }
    written = k;
    writeCounter.Set(counter, Plain(k), false);
  });
  if (counter && written > 0) writeCounter.Set(counter, Plain(written), true);
  if (message) {
    // The counter would claim records that did not reach the file.
    if (windows.frmWODFile) windows.frmWODFile->Label("lblWriteCount")->clear();
    app.platform.messages->ShowMessage(app.DialogParent(), *message);
    return std::nullopt;
  }
  return output;
}

}  // namespace pindaro
