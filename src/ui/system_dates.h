// Record and frame times in the user's locale, as the windows show them.
#pragma once

#include <QString>
#include <string>

namespace pindaro {

// The locale's short date format and its long time format without the
// time-zone name, in the pattern letters the core's date renderings take.
struct SystemDateFormats {
  std::string shortDate;
  std::string longTime;
};
SystemDateFormats CurrentDateFormats();

// The locale's general date text of a Date: short date, one blank, long time,
// without a time-zone name.
QString SystemGeneralDateText(double date);

}  // namespace pindaro
