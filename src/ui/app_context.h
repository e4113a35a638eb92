// What every window of the program reaches: the shared state, the platform
// pieces, the main window's open-file dialog settings, and the windows that
// exist. Owned by the application; windows hold a reference.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "ui/platform/platform.h"
#include "core/messages.h"
#include "core/shared_state.h"

namespace pindaro {

class FrmAbout;
class FrmCoeffView;
class FrmWODFile;
class FrmTLM;
class HelpWindow;

// Every member but `state` has a default, so `AppContext{state}` is complete.
struct AppContext {
  SharedState& state;
  Platform platform{};
  QString programDir{};            // folder of the executable
  QString helpFile{};              // programDir + separator + "Pindaro.hlp"
  FileDialogSettings cdDataFile{}; // the main window's open-file dialog
  // Ends the program at once; tests replace it to observe the call.
  std::function<void()> endProgram{};

  QPointer<QWidget> frmPindaro{};  // the main window, parent of message boxes
  QPointer<FrmAbout> frmAbout{};
  QPointer<FrmCoeffView> frmCoeffView{};
  QPointer<FrmWODFile> frmWODFile{};
  QPointer<FrmTLM> frmTLM{};

  // Parent for message boxes: the main window when it exists.
  QWidget* DialogParent() const;
};

// Joins a folder and a file name with the platform's separator.
QString JoinPath(const QString& dir, const QString& name);

}  // namespace pindaro
