/*
 * Keeps the recently opened files in the application's QSettings under one key, newest first, and
 * names them for the menu. AddRecentFile stores the absolute path through WithRecent, RecentFiles
 * cuts off anything beyond kRecentFiles when read back, and ForgetRecentFile drops entries equal
 * to the path exactly as given.
 */
#include "ui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace pindaro {
namespace {

const QString kRecentKey = QStringLiteral("recent/files");

// The last `count` names of the folder `folder`, "…/" before them when
// there are more.
QString FolderTail(const QString& folder, qsizetype count) {
  const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (count >= parts.size()) return folder;
  return QStringLiteral("…/") + parts.mid(parts.size() - count).join(QLatin1Char('/'));
}

}  // namespace

QStringList RecentFileTexts(const QStringList& files) {
  QStringList names, folders;
  for (const QString& f : files) {
    const QFileInfo info(f);
    names << info.fileName();
    folders << info.absolutePath();
  }
  QStringList texts = names;
  for (qsizetype i = 0; i < files.size(); ++i) {
    // A name that no other file shares keeps the bare name.
    if (names.count(names[i]) < 2) continue;
    for (qsizetype parts = 1;; ++parts) {
      const QString tail = FolderTail(folders[i], parts);
      bool alone = true;
      for (qsizetype j = 0; j < files.size(); ++j)
        if (j != i && names[j] == names[i] && FolderTail(folders[j], parts) == tail) alone = false;
      // Example: /a/x/s.wod and /b/x/s.wod both give "…/x" at one part; at two parts the tail is
      // the whole folder, so they read "s.wod (/a/x)" and "s.wod (/b/x)". The whole folder also
      // ends the loop when two entries share a path.
      if (alone || tail == folders[i]) {
        texts[i] = QStringLiteral("%1 (%2)").arg(names[i], tail);
        break;
      }
    }
  }
  return texts;
}

QStringList WithRecent(const QStringList& earlier, const QString& path) {
  QStringList files{path};
  for (const QString& f : earlier)
    if (f != path && files.size() < kRecentFiles) files << f;
  return files;
}

QStringList RecentFiles() { return QSettings().value(kRecentKey).toStringList().mid(0, kRecentFiles); }

void AddRecentFile(const QString& path) {
  QSettings().setValue(kRecentKey, WithRecent(RecentFiles(), QFileInfo(path).absoluteFilePath()));
}

void ForgetRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  files.removeAll(path);
  QSettings().setValue(kRecentKey, files);
}

void ClearRecentFiles() { QSettings().remove(kRecentKey); }

}  // namespace pindaro
