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
  QString text;          // what Help and Version print; why for Refused
  QString listen;        // --listen SOURCE: listen once the start-up is over
  QString capture;       // --capture FILE: the pass's capture file
  bool history = false;  // --history: the History window opens at start
  QStringList files;     // the files to open, in the order given
  QStringList unknown;   // options neither the program nor the window system took
};

// Reads `arguments` (the program's name first), before any display is
// opened. The window system's own options (-platform NAME, -display HOST:N,
// -style NAME ...) are left for it; any other option the program does not
// know is listed in `unknown` and refuses the run (and --reset-settings),
// though not --help or --version.
ProgramCommandLine ReadProgramCommandLine(const QStringList& arguments);

// "pindaro: unknown option --bogus" and where the usage is told, for standard
// error; empty when every option was known.
QString UnknownOptionText(const ProgramCommandLine& line);

}  // namespace pindaro
