// The History subsystem's windows, and what they ask of the program: where
// the archive is, and to open a kept file or pass in the windows that show
// it, which only the top knows.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "archive/archive_store.h"
#include "history/kept_item.h"

namespace pindaro {

class FrmHistory;
class FrmKept;

class HistoryWindows : public QObject {
  Q_OBJECT
 public:
  QPointer<FrmHistory> frmHistory;
  QPointer<FrmKept> frmKept;
  // Opens the archive for reading, a connection of the caller's own; the
  // reason when it cannot. Callable on any thread.
  using ArchiveOpener = std::function<std::variant<std::unique_ptr<ArchiveStore>, std::string>()>;
  ArchiveOpener openArchive;

 signals:
  // A double-click on a point of the History window, or Open in the kept list.
  void openRequested(const pindaro::KeptItem& item);
};

}  // namespace pindaro
