/*
 * Keeps the program's archive writer in step with two settings, whether to keep and where, and
 * tells the user of its faults. Apply reads both settings and, when they call for a different file
 * than the writer in use, unhooks and drops that writer and builds a new one whose events are
 * posted back to this object's thread. There, Tell shows the first fault of a run in a box and
 * prints the rest. The two menu commands write the settings and then call Apply, and ChooseFile
 * also lets the next fault be shown in a box again.
 */
#include "app/program_archive.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "archive/archive_writer.h"
#include "archive/pending_imports.h"
#include "archive/sqlite_archive.h"
#include "core/data_files.h"
#include "ui/app_context.h"

namespace pindaro {
namespace {

const QString kKeepKey = QStringLiteral("archive/keep");
const QString kPathKey = QStringLiteral("archive/path");

// The archive's folder is made when missing (the user's data folder of a
// fresh account); the file itself is the store's to make.
std::variant<std::unique_ptr<ArchiveStore>, ArchiveError> OpenArchive(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A path with no folder part, such as a bare file name, has an empty parent and makes nothing; a
  // folder that already exists is no error.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return ArchiveError{"the folder " + folder.string() + " cannot be made (" + ec.message() + ")"};
  return OpenSqliteArchive(path);
}

}  // namespace

// With no value saved, keeping is on.
bool KeepArchiveSetting() { return QSettings().value(kKeepKey, true).toBool(); }

void SetKeepArchiveSetting(bool keep) { QSettings().setValue(kKeepKey, keep); }

QString ArchivePathSetting() {
  QString chosen = QSettings().value(kPathKey).toString();
  if (!chosen.isEmpty()) return chosen;
  const auto path = DefaultArchivePath(ProcessEnvironment);
  return path ? QString::fromStdString(*path) : QString();
}

void SetArchivePathSetting(const QString& path) { QSettings().setValue(kPathKey, path); }

ProgramArchive::ProgramArchive(AppContext& app, QObject* parent) : QObject(parent), app_(app) {}

ProgramArchive::~ProgramArchive() {
  // Cleared only when the hook is still this writer's, so a hook set by something else is left in
  // place.
  if (app_.state.loaded.hook == writer_.get()) app_.state.loaded.hook = nullptr;
}

void ProgramArchive::Apply() {
  const QString path = KeepArchiveSetting() ? ArchivePathSetting() : QString();
  // Nothing to do when the writer already keeps the wanted file. With keeping off, the path is
  // empty and writer_ is null, so each call goes on and ends at the empty-path branch.
  if (writer_ && path == path_) return;
  // The hook is cleared before the writer is destroyed, so the loaded data never reaches a writer
  // being torn down.
  app_.state.loaded.hook = nullptr;
  writer_.reset();
  path_ = path;
  if (path.isEmpty()) {
    // With keeping off, an empty path is expected and nothing is said; only an empty default path
    // while keeping is on is told.
    if (KeepArchiveSetting())
      Tell(
          QStringLiteral("There is no home folder to keep the archive in.\n\nPindaro goes on working without "
                         "one: what it opens and hears is not archived."));
    return;
  }
  // Said on the windows' thread, as everything the user sees.
  auto post = [this](const std::string& what) {
    // Queued on this object, the call runs from its event loop, whatever thread the writer reports
    // from.
    QMetaObject::invokeMethod(
        this, [this, text = QString::fromStdString(what)] { Tell(text); }, Qt::QueuedConnection);
  };
  ArchiveWriter::Events events{
      .unavailable =
          [post](const std::string& why) {
            post("The archive cannot be opened: " + why +
                 ".\n\nPindaro goes on working without it: what it opens and hears is not archived.");
          },
      .failed =
          [post](const std::string& why) {
            post("The archive failed: " + why + ".\n\nPindaro goes on working; the data stays in its files.");
          },
      // Nothing is lost, so no box: a note where a terminal sees it.
      .behind = [](const std::string& what) { std::fprintf(stderr, "pindaro: archive: %s\n", what.c_str()); }};
  const std::string file = path.toStdString();
  // The writer is given a way to open the file rather than an open store, so OpenArchive's folder
  // making and opening happen when the writer calls it, and its error reaches the unavailable
  // event.
  writer_ =
      std::make_unique<ArchiveWriter>([file] { return OpenArchive(file); }, std::move(events), ArchiveWriter::Clocks{},
                                      ArchiveWriter::Limits{.pendingList = PendingListOf(file)});
  // The loaded data's hook now points at the new writer; only the next Apply or the destructor
  // clears it.
  app_.state.loaded.hook = writer_.get();
}

void ProgramArchive::Tell(const QString& text) {
  // One box a run: a full disk would otherwise say so at every batch. The
  // rest goes where a terminal sees it.
  if (told_) {
    std::fprintf(stderr, "pindaro: %s\n", text.toLocal8Bit().constData());
    return;
  }
  // Set before the box is shown, so a fault posted while the box is open goes to stderr rather
  // than to a second box.
  told_ = true;
  app_.platform.messages->ShowMessage(
      app_.DialogParent(), UserMessage{.text = text.toStdString(), .title = "Archive", .icon = MessageIcon::Error});
}

void ProgramArchive::AddCommands(QMenu* menu, QAction* before) {
  auto* keep = new QAction(QStringLiteral("Keep in &Archive"), menu);
  keep->setObjectName(QStringLiteral("mnuKeepArchive"));
  keep->setCheckable(true);
  keep->setChecked(KeepArchiveSetting());
  keep->setToolTip(QStringLiteral("Every file opened and every pass heard is kept in the archive"));
  // Each toggle is saved at once and applied: turning keeping off drops the writer, and turning it
  // on starts one on the path setting.
  connect(keep, &QAction::toggled, this, [this](bool on) {
    SetKeepArchiveSetting(on);
    Apply();
  });
  auto* file = new QAction(QStringLiteral("Archive &File..."), menu);
  file->setObjectName(QStringLiteral("mnuArchiveFile"));
  connect(file, &QAction::triggered, this, &ProgramArchive::ChooseFile);
  menu->insertAction(before, keep);
  menu->insertAction(before, file);
  // The separator goes after both commands, between them and `before`.
  menu->insertSeparator(before);
}

void ProgramArchive::ChooseFile() {
  FileDialogSettings dialog;
  dialog.filter = "Archives (*.sqlite)|*.sqlite|All Files (*.*)|*.*";
  const QFileInfo now(ArchivePathSetting());
  // The dialog starts at the file in use, which is the default path when none was chosen.
  dialog.initialDirectory = now.absolutePath().toStdString();
  dialog.fileName = now.filePath().toStdString();
  // A cancelled dialog changes nothing.
  if (!app_.platform.fileDialog->ShowSave(app_.DialogParent(), dialog)) return;
  // Saved as an absolute path, so the setting does not depend on the working folder. With keeping
  // off the path is only saved, and nothing is kept there until keeping is turned on.
  SetArchivePathSetting(QFileInfo(QString::fromStdString(dialog.fileName)).absoluteFilePath());
  // A new file gets a new chance to be said.
  told_ = false;
  Apply();
}

}  // namespace pindaro
