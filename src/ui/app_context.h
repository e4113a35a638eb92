// What every window of the program reaches: the shared state, the platform
// pieces, the main window's open-file dialog settings and what keeps it busy.
// The windows themselves are held by their subsystems' gui/ folders. Owned by
// the application; windows hold a reference.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/shared_state.h"
#include "ui/busy.h"
#include "ui/data_events.h"
#include "ui/file_dialog_settings.h"
#include "ui/platform/platform.h"

namespace pindaro {

// Every member but `state` has a default, so `AppContext{state}` is complete.
struct AppContext {
  SharedState& state;
  Platform platform{};
  QString programDir{};  // folder of the executable
  // Where the bundled files are looked for, in order (beside the executable,
  // the user's data folder, the installed data folder); only programDir when
  // empty.
  std::vector<std::string> dataDirs{};
  QString helpFile{};               // programDir + separator + "Pindaro.hlp"
  FileDialogSettings cdDataFile{};  // the main window's open-file dialog
  // Ends the program at once; tests replace it to observe the call.
  std::function<void()> endProgram{};

  QPointer<QWidget> frmPindaro{};  // the main window, parent of message boxes
  // Told by whatever changes the loaded data, heard by the windows showing it.
  DataEvents dataEvents{};

  // A capture being read or a pass being heard. Both let window events run,
  // so the commands that would load, export or listen check this first.
  Busy busy{};
  // The user asked the program to end; a running load stops at its next pass.
  bool endRequested = false;

  // Parent for message boxes: the main window when it exists.
  QWidget* DialogParent() const;
  // The bundled file `name` from the first of dataDirs that has it; beside the
  // executable when none has it, where its absence is then reported.
  QString DataFile(const QString& name) const;
  // The folder the open dialogs start in: the one holding the sample files.
  std::string DataFolder() const;
  // Ends the program: marks the end for a running load, then leaves.
  void RequestEnd();
  // True, after telling the user, when a load or a live link is running and
  // the command that asks must not start.
  bool RefuseWhileLoading() const;
};

// Joins a folder and a file name with the platform's separator.
QString JoinPath(const QString& dir, const QString& name);

}  // namespace pindaro
