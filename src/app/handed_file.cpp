#include "app/handed_file.h"

#include <QDir>
#include <QFileInfo>

#include "app/program_windows.h"
#include "core/file_kind.h"
#include "tlm/gui/tlm_commands.h"
#include "ui/app_context.h"
#include "ui/regular_file.h"
#include "wod/gui/wod_commands.h"

namespace pindaro {

void OpenHandedFile(AppContext& app, ProgramWindows& windows, const QString& path) {
  // Full and clean, as the open dialogs hand paths back: the export names its
  // input by it.
  const std::string file = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toStdString();
  auto tell = [&app](std::string text) {
    app.platform.messages->ShowMessage(app.DialogParent(), UserMessage{std::move(text), "Pindaro", MessageIcon::Error});
  };
  // Looking at the first bytes opens the file, and opening a pipe waits for a
  // writer: only a regular file is looked at.
  if (std::optional<std::string> reason = NotARegularFile(file))
    return tell("Cannot read " + file + ":\n" + *reason + ".");
  const SniffResult sniff = SniffDataFilePath(file);
  if (!sniff.error.empty()) return tell("Cannot read " + file + ":\n" + sniff.error + ".");
  switch (sniff.kind) {
    case DataFileKind::Capture: OpenTlmPath(app, windows.tlm, file); return;
    case DataFileKind::Wod:
      // As the WOD commands, which stay off without it.
      if (!app.state.calibration.gCoeffLoaded)
        return tell(file + " is a WOD file; WOD files need the coefficient file echocoef.csv, which was not loaded.");
      OpenWodPath(app, windows.wod, file);
      return;
    case DataFileKind::Unknown: break;
  }
  tell(file + " is neither a WOD file nor a TLM capture file.");
}

void OpenHandedFiles(AppContext& app, ProgramWindows& windows, const QStringList& paths) {
  if (paths.isEmpty()) return;
  OpenHandedFile(app, windows, paths.front());
  if (paths.size() > 1)
    app.platform.messages->ShowMessage(app.DialogParent(),
                                       UserMessage{"Pindaro opens one file at a time. Not opened:\n" +
                                                       paths.mid(1).join(QLatin1Char('\n')).toStdString(),
                                                   "Pindaro", MessageIcon::Error});
}

}  // namespace pindaro
