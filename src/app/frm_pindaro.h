// The main window: start-up, the commands, program end.
#pragma once

#include <QMainWindow>
#include <QTimer>

class QLabel;

class QMenu;

namespace pindaro {

struct AppContext;
struct ProgramWindows;

class FrmPindaro : public QMainWindow {
  Q_OBJECT
 public:
  // Builds the window hidden, registers it in `app` and runs the start-up, so
  // the start-up's message is shown before the window is.
  FrmPindaro(AppContext& app, ProgramWindows& windows);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Whether optMode(mode) is selected.
  bool ModeSelected(int mode) const;
  void UpdateModeCommands();
  void BuildRecentMenu();
  void FillRecentMenu(QMenu* recent);
  void OpenRecentFile(const QString& path);
  void OpenFileClicked();
  void WriteFileClicked();
  void OpenListenDialog();
  void ShowListenState();
  // The line below the controls: the link's state, or where a file went.
  void ShowStateLine(const QString& text, const QString& toolTip = {});
  void HideStateLine();
  // A capture is loaded, being read or being heard: its windows can be shown.
  bool CaptureOnShow() const;
  void UpdateViewCommands();

  AppContext& app_;
  ProgramWindows& windows_;
  QLabel* listenState_ = nullptr;
  QTimer listenClock_;
  int baseHeight_ = 0;  // the window's height without the state line
};

// Help file, coefficient load and the command state that follows from it.
void RunStartup(AppContext& app, FrmPindaro& window);
// Reads the limits file again (where the coefficient file is looked for); a
// faulty one is reported and leaves the program without limits. When the
// user `asked` (Reload Limits), a missing one is said so too: the file is
// optional, but a reload that finds none must not pass for one that worked.
void LoadLimits(AppContext& app, bool asked = false);

// Creates the main window (running the start-up) without showing it.
FrmPindaro* CreateMainWindow(AppContext& app, ProgramWindows& windows);

}  // namespace pindaro
