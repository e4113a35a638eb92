// The files and passes the archive keeps, as `pindaro-cli archive list`
// prints them: kind, name, span and count. Any of them opens in the windows
// that show its kind, by a double-click or "Open".
#pragma once

#include <QMainWindow>
#include <vector>

#include "archive/archive_store.h"

class QTreeWidget;

namespace pindaro {

struct AppContext;
class HistoryWindows;

class FrmKept : public QMainWindow {
  Q_OBJECT
 public:
  FrmKept(AppContext& app, HistoryWindows& windows);

  // Reads the list again from the archive.
  void Refresh();
  // "Open": the selected source.
  void OpenSelected();
  QTreeWidget* List() const { return list_; }

 private:
  AppContext& app_;
  HistoryWindows& windows_;
  QTreeWidget* list_ = nullptr;
  std::vector<ArchiveSourceSummary> sources_;
};

// View → Kept Files, and "Kept Files..." of the History window.
void ShowKeptList(AppContext& app, HistoryWindows& windows);

}  // namespace pindaro
