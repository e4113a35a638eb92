// The WOD Data File window: the loaded file's header, record navigation and
// the switch of the Echo TLM panel.
#pragma once

#include <QMainWindow>

#include "core/record_moves.h"

class QCheckBox;
class QLabel;
class QScrollBar;

namespace pindaro {

struct AppContext;
class WodWindows;

class FrmWODFile : public QMainWindow {
  Q_OBJECT
 public:
  FrmWODFile(AppContext& app, WodWindows& windows);

  // A move by one of the six buttons.
  void MoveBy(RecordMove move);
  // What the window does when it becomes the active window: a "|<" click.
  void OnActivate() { MoveBy(RecordMove::Zero); }
  // Clears the box of RUDAK panel `panel` (0 to 3: A, A Can/Lan, B, B Can/Lan)
  // as that panel closes; for "Telemetry View" that hides the Echo TLM panel.
  void ClearPanelBox(int panel);

  // Shows the time and position of the record on show.
  void ShowRecordTime();

  QLabel* Label(const char* name) const;

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool HasRecords() const;
  void ShowRecord();
  void SetScrollRange();
  void OnScrollChanged();
  void OnViewTelemetryToggled(bool checked);
  void OnViewGraph();
  void OnExit();

  AppContext& app_;
  WodWindows& windows_;
  QLabel* lblPos_ = nullptr;
  bool recordShown_ = false;  // "-" in lblPos_: nothing shown since the window was made
  int showDepth_ = 0;         // ShowRecord calls under way, the outer one included
  QLabel* lblTime_ = nullptr;
  QScrollBar* hscroll_ = nullptr;
  QCheckBox* chkViewRudakA_ = nullptr;
  // Whether one of the program's windows held the focus before the latest
  // change. A flag, not the window: a window that closes takes its pointer with
  // it, and the activation that follows is still a switch within the program.
  bool programHadFocus_ = false;
};

}  // namespace pindaro
