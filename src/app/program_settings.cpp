#include "app/program_settings.h"

#include <QCoreApplication>
#include <QSettings>

namespace pindaro {
namespace {

const QString kCarriedOver = QStringLiteral("settings/carriedOver");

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

QString ResetProgramSettings() {
  QCoreApplication::setOrganizationName(QStringLiteral("pindaro"));
  QCoreApplication::setApplicationName(QStringLiteral("pindaro"));
  QSettings settings;
  settings.clear();
  // Nothing comes back from the earlier place either.
  settings.setValue(kCarriedOver, true);
  settings.sync();
  return settings.fileName();
}

}  // namespace pindaro
