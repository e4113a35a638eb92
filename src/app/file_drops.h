// Files dropped on any window of the program open as handed files do.
#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;

namespace pindaro {

struct AppContext;
struct ProgramWindows;

// The local files a drag carries, in its order; none for a drag of text or of
// addresses on the web.
QStringList DroppedFiles(const QMimeData* data);

// Installed once on the application object: takes a drag of files over any
// program window ("frm…"), its edit boxes included, and opens what is
// dropped. While a modal dialog is up, files are not taken.
class FileDrops : public QObject {
 public:
  FileDrops(AppContext& app, ProgramWindows& windows, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  AppContext& app_;
  ProgramWindows& windows_;
};

}  // namespace pindaro
