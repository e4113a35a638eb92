// The Debug Screen: the address pair of every frame a capture load closes,
// accumulating across loads while the window lives.
#pragma once

#include <QMainWindow>

#include "core/line_list.h"

namespace pindaro {

class DebugLinesModel;
class LineView;
class TlmWindows;

class FrmDebug : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrmDebug(TlmWindows& windows);

  // Appends the lines, taking them. The first line follows the window's
  // initial text on its row ("Label1TLMI - RUDAKA").
  void AppendLines(LineList&& lines);
  // The initial text, then every line followed by a line end.
  QString Text() const;

 private:
  LineView* box_ = nullptr;
  DebugLinesModel* model_ = nullptr;
};

// Shows the Debug Screen, creating it when it does not exist.
FrmDebug* ShowDebugScreen(TlmWindows& windows);

}  // namespace pindaro
