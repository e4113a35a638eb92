#include "app/program_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

namespace pindaro {
namespace {

const QString kCarriedOver = QStringLiteral("settings/carriedOver");

// Why the settings could not write `path`, found as they go about it: the
// folder made, the file opened, a new file made beside it (their new content
// replaces the file whole).
QString WhyNotWritable(const QString& path) {
  const QFileInfo file(path);
  const QFileInfo folder(file.absolutePath());
  if (folder.exists() && !folder.isDir()) return QStringLiteral("%1 is not a folder").arg(folder.filePath());
  if (!folder.exists() && !QDir().mkpath(folder.filePath()))
    return QStringLiteral("its folder %1 cannot be made").arg(folder.filePath());
  if (QFile existing(path); file.exists() && !existing.open(QIODevice::ReadWrite)) return existing.errorString();
  if (QTemporaryFile beside(path); !beside.open())
    return QStringLiteral("no file can be made in %1: %2").arg(folder.filePath(), beside.errorString());
  return QStringLiteral("the settings could not write it");
}

}  // namespace

void UseProgramSettings() {
  QCoreApplication::setOrganizationName(QStringLiteral("pindaro"));
  QCoreApplication::setApplicationName(QStringLiteral("pindaro"));
  QSettings settings;
  const QSettings earlier(QStringLiteral("Unknown Organization"), QStringLiteral("pindaro"));
  CarryOverSettings(earlier, settings);
}

bool CarryOverSettings(const QSettings& earlier, QSettings& settings) {
  if (settings.value(kCarriedOver).toBool()) return false;
  bool copied = false;
  for (const QString& key : earlier.allKeys()) {
    if (settings.contains(key)) continue;  // what this version kept already wins
    settings.setValue(key, earlier.value(key));
    copied = true;
  }
  settings.setValue(kCarriedOver, true);
  settings.sync();
  return copied;
}

SettingsReset ResetProgramSettings() {
  QCoreApplication::setOrganizationName(QStringLiteral("pindaro"));
  QCoreApplication::setApplicationName(QStringLiteral("pindaro"));
  QSettings settings;
  settings.clear();
  // Nothing comes back from the earlier place either.
  settings.setValue(kCarriedOver, true);
  settings.sync();
  SettingsReset reset{.file = settings.fileName(), .failure = {}};
  if (settings.status() != QSettings::NoError)
    reset.failure = QStringLiteral("%1 cannot be written (%2)").arg(reset.file, WhyNotWritable(reset.file));
  return reset;
}

}  // namespace pindaro
