// The program's telemetry archive: every file it opens and every pass it
// hears is kept as it arrives, on a thread of its own, unless the user turns
// that off; in the file the user chose, by default the one the command-line
// tool keeps. An archive that cannot be opened leaves the program working
// without one, and is said once a run.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMenu;

namespace pindaro {

struct AppContext;
class ArchiveWriter;

// The settings, kept between runs: whether to keep, and where.
bool KeepArchiveSetting();
void SetKeepArchiveSetting(bool keep);
// The chosen path, or the default ($XDG_DATA_HOME/pindaro/archive.sqlite);
// empty when there is none (no home folder).
QString ArchivePathSetting();
void SetArchivePathSetting(const QString& path);

class ProgramArchive : public QObject {
  Q_OBJECT
 public:
  explicit ProgramArchive(AppContext& app, QObject* parent = nullptr);
  // The archive is let go: frames heard are still written first.
  ~ProgramArchive() override;
  ProgramArchive(const ProgramArchive&) = delete;
  ProgramArchive& operator=(const ProgramArchive&) = delete;

  // Follows the settings: begins keeping, stops, or moves to another file.
  void Apply();
  // "Keep in Archive" and "Archive File..." in `menu`, before `before`.
  void AddCommands(QMenu* menu, QAction* before);
  // The writer at work; none while nothing is kept.
  ArchiveWriter* writer() const { return writer_.get(); }

 private:
  void ChooseFile();
  // On the windows' thread: the first fault of the run is said in a box.
  void Tell(const QString& text);

  AppContext& app_;
  std::unique_ptr<ArchiveWriter> writer_;
  QString path_;  // the file the writer keeps
  bool told_ = false;
};

}  // namespace pindaro
