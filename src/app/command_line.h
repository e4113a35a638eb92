// The program's own command line, read before the window system starts, so
// that --help and --version answer on a terminal without a display (over SSH,
// say) instead of failing to open one.
#pragma once

#include <QString>
#include <QStringList>

namespace pindaro {

struct ProgramCommandLine {
  enum class Action { Run, Help, Version, Refused, ResetSettings };
  Action action = Action::Run;
  QString text;         // what Help and Version print; why for Refused
  QString listen;       // --listen SOURCE: listen once the start-up is over
  QString capture;      // --capture FILE: the pass's capture file
  QStringList files;    // the files to open, in the order given
  QStringList unknown;  // options neither the program nor the window system took
};

// Reads `arguments` (the program's name first). Options it does not know
// (the window system's own, such as -platform) are left for the window system
// and listed in `unknown`: read again once the window system has taken its
// own, an option still unknown is a mistake.
ProgramCommandLine ReadProgramCommandLine(const QStringList& arguments);

// "pindaro: unknown option --bogus" and where the usage is told, for standard
// error; empty when every option was known.
QString UnknownOptionText(const ProgramCommandLine& line);

}  // namespace pindaro
