#include "app/command_line.h"

#include <QCommandLineParser>

namespace pindaro {

ProgramCommandLine ReadProgramCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Pindaro: the telemetry of the satellite Echo, from WOD dump files and KISS captures."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("A WOD file or a KISS capture to open once the program has started."),
                               QStringLiteral("[file]"));
  // An unknown option is the window system's business: what the parser did
  // recognise still counts.
  parser.parse(arguments);
  ProgramCommandLine line;
  // --help-all comes with the help option; the window system's options it
  // would add are the window system's to tell.
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    line.action = ProgramCommandLine::Action::Help;
    line.text = parser.helpText();
  } else if (parser.isSet(version)) {
    line.action = ProgramCommandLine::Action::Version;
    line.text = QStringLiteral("pindaro ") + QStringLiteral(PINDARO_VERSION) + QLatin1Char('\n');
  }
  return line;
}

}  // namespace pindaro
