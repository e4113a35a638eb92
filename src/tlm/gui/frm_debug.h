// The Debug Screen: the address pair of every frame a capture load closes,
// accumulating across loads while the window lives.
#pragma once

#include <QMainWindow>
#include <span>
#include <string>

class QPlainTextEdit;

namespace pindaro {

class TlmWindows;

class FrmDebug : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrmDebug(TlmWindows& windows);

  // Appends each line and a line end after it. The first line follows the
  // window's initial text directly ("Label1TLMI - RUDAKA").
  void AppendLines(std::span<const std::string> lines);
  QString Text() const;

 private:
  QPlainTextEdit* box_ = nullptr;
};

// Shows the Debug Screen, creating it when it does not exist.
FrmDebug* ShowDebugScreen(TlmWindows& windows);

}  // namespace pindaro
