#include "ui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace pindaro {
namespace {

const QString kRecentKey = QStringLiteral("recent/files");

}  // namespace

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
