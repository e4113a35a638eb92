// The Listen dialog: which TNC to listen to, the capture file the pass goes
// into, and whether receive times go into it. It remembers the last ten
// sources, the folder of the last capture and the receive-time choice.
#pragma once

#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pindaro {

struct AppContext;
class TlmWindows;

class FrmListen : public QMainWindow {
  Q_OBJECT
 public:
  FrmListen(AppContext& app, TlmWindows& windows);

  QComboBox* Source() const { return source_; }
  QLineEdit* Capture() const { return capture_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Browse();
  void Listen();

  AppContext& app_;
  TlmWindows& windows_;
  QComboBox* source_ = nullptr;
  QLineEdit* capture_ = nullptr;
  QCheckBox* times_ = nullptr;
};

// The capture a pass goes into unless the user names another: a new file
// pass-YYYYMMDD-HHMMSSZ.kiss (UTC) in `folder`.
QString NewPassFile(const QString& folder, const QDateTime& nowUtc);
// Where the passes go by default: $XDG_DATA_HOME/pindaro/passes.
QString DefaultPassFolder();
// `source` first, then the earlier ones without it, ten at most.
QStringList RememberSource(const QStringList& earlier, const QString& source);

// Shows the Listen dialog, creating it when it does not exist.
// Puts `source` first in the dialog's list of sources, kept between runs.
void RememberListenSource(const QString& source);

FrmListen* ShowListenDialog(AppContext& app, TlmWindows& windows);

}  // namespace pindaro
