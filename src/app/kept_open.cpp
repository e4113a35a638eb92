#include "app/kept_open.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>

#include "app/handed_file.h"
#include "app/program_archive.h"
#include "app/program_windows.h"
#include "archive/sqlite_archive.h"
#include "tlm/gui/frm_tlm_data.h"
#include "ui/app_context.h"
#include "wod/gui/frm_wod_file.h"

namespace pindaro {
namespace {

QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// The window that shows the item's kind moves to its record or frame.
void MoveTo(AppContext& app, ProgramWindows& windows, const KeptItem& item) {
  const std::optional<std::int64_t> index = KeptItemIndex(app.state.loaded, item);
  QWidget* window = item.kind == ArchiveSourceKind::Wod ? static_cast<QWidget*>(windows.wod.frmWODFile.data())
                                                        : static_cast<QWidget*>(windows.tlm.frmTLMData.data());
  if (!index || !window) {
    app.platform.messages->ShowMessage(
        app.DialogParent(),
        UserMessage{item.name + " no longer holds the record or frame kept from it: it was changed since.",
                    "Pindaro History", MessageIcon::Error});
    return;
  }
  if (auto* scroll = window->findChild<QScrollBar*>(QStringLiteral("hscroll")))
    scroll->setValue(static_cast<int>(*index));
}

}  // namespace

std::variant<std::unique_ptr<ArchiveStore>, std::string> OpenArchiveForReading() {
  // The archive the program keeps its files in, wherever the setting puts it.
  const QString setting = ArchivePathSetting();
  if (setting.isEmpty()) return std::string("There is no home folder to keep an archive in.");
  const std::optional<std::string> path = setting.toStdString();
  std::error_code ec;
  if (!std::filesystem::exists(*path, ec))
    return "There is no archive at " + *path +
           " yet: the files opened are kept there, and pindaro-cli archive import adds others.";
  auto opened = OpenSqliteArchive(*path);
  if (auto* failed = std::get_if<ArchiveError>(&opened)) return failed->text;
  return std::move(std::get<std::unique_ptr<ArchiveStore>>(opened));
}

void OpenKeptItem(AppContext& app, ProgramWindows& windows, const KeptItem& item) {
  const QString path = QString::fromStdString(item.name);
  if (const auto refused = KeptItemRefusal(item, QFileInfo(path).isFile())) {
    app.platform.messages->ShowMessage(app.DialogParent(),
                                       UserMessage{*refused, "Pindaro History", MessageIcon::Error});
    return;
  }
  if (item.time) {
    // The next file opened is this one, unless its load fails: the waiter
    // goes with the next file opened either way.
    auto* waiter = new QObject(&windows.history);
    QObject::connect(&app.dataEvents, &DataEvents::fileOpened, waiter,
                     [&app, &windows, item, waiter, wanted = Clean(path)](const QString& opened) {
                       waiter->deleteLater();
                       if (Clean(opened) != wanted) return;
                       // After the load has shown its window at the first record.
                       QTimer::singleShot(0, &windows.history, [&app, &windows, item] { MoveTo(app, windows, item); });
                     });
  }
  OpenHandedFile(app, windows, path);
}

}  // namespace pindaro
