// The Debug Screen: the address pair of every frame a capture load closes,
// accumulating across loads while the window lives.
#pragma once

#include <QMainWindow>
#include <span>
#include <string>

class QPlainTextEdit;

namespace pindaro {

struct AppContext;

class FrmDebug : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrmDebug(AppContext& app);

  // Appends each line and a line end after it. The first line follows the
  // window's initial text directly ("Label1TLMI - RUDAKA").
  void AppendLines(std::span<const std::string> lines);
  QString Text() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  AppContext& app_;
  QPlainTextEdit* box_ = nullptr;
};

// Shows the Debug Screen, creating it when it does not exist.
FrmDebug* ShowDebugScreen(AppContext& app);

}  // namespace pindaro
