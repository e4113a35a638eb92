/*
 * Implements the AppContext helpers: the parent for message boxes, the lookup of bundled data
 * files, ending the program and refusing commands while a load or a link runs.
 */
#include "ui/app_context.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include "core/data_files.h"

namespace pindaro {

// The QPointer gives null once the main window is gone.
QWidget* AppContext::DialogParent() const { return frmPindaro.data(); }

QString AppContext::DataFile(const QString& name) const {
  // With no data folders set, only the executable's folder is searched.
  const std::vector<std::string> dirs =
      dataDirs.empty() ? std::vector<std::string>{programDir.toStdString()} : dataDirs;
  if (const std::optional<std::string> found = FindDataFile(dirs, name.toStdString()))
    return QString::fromStdString(*found);
  // The path beside the executable is returned even when the file is not there.
  return JoinPath(programDir, name);
}

std::string AppContext::DataFolder() const {
  // The folder is wherever sample.wod is found or, failing that, expected.
  return QFileInfo(DataFile(QStringLiteral("sample.wod"))).absolutePath().toStdString();
}

void AppContext::RequestEnd() {
  // The flag is set before endProgram runs, so a load still running sees it.
  endRequested = true;
  if (endProgram) endProgram();
}

bool AppContext::RefuseWhileLoading() const {
  // Listening is checked first, and its message names the source heard.
  if (busy.Listening()) {
    platform.messages->ShowMessage(
        DialogParent(),
        UserMessage{.text = "Pindaro is listening to " + busy.source().toStdString() + ". Stop listening first.",
                    .title = "Pindaro"});
    return true;
  }
  if (!busy.Loading()) return false;
  const std::string text =
      busy.source() == Busy::kWodFile
          ? "A WOD file is still being read. Try again when its records are ready for viewing."
          : "A TLM data file is still being read. Try again when its frames are ready for viewing.";
  platform.messages->ShowMessage(DialogParent(), UserMessage{.text = text, .title = "Pindaro"});
  return true;
}

QString JoinPath(const QString& dir, const QString& name) { return dir + QDir::separator() + name; }

}  // namespace pindaro
