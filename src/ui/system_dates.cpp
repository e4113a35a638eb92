#include "ui/system_dates.h"

#include <QLocale>

#include "core/text.h"

namespace pindaro {
namespace {

// Qt's long time formats end in a time-zone name ('t'), which a record time,
// being zone-free, must not show.
QString WithoutTimeZone(const QString& format) {
  QString out;
  bool quoted = false;
  for (QChar c : format) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    out += c;
  }
  return out.trimmed();
}

}  // namespace

SystemDateFormats CurrentDateFormats() {
  const QLocale locale = QLocale::system();
  return {locale.dateFormat(QLocale::ShortFormat).toStdString(),
          WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)).toStdString()};
}

QString SystemGeneralDateText(double date) {
  const SystemDateFormats f = CurrentDateFormats();
  return QString::fromStdString(GeneralDateText(date, f.shortDate, f.longTime));
}

}  // namespace pindaro
