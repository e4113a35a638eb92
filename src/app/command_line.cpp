#include "app/command_line.h"

#include <QCommandLineParser>

namespace pindaro {

ProgramCommandLine ReadProgramCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Pindaro: the telemetry of the satellite Echo, from WOD dump files and KISS captures."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption listen(
      QStringLiteral("listen"),
      QStringLiteral("Listens to the TNC at SOURCE (HOST:PORT, or DEVICE:SPEED for a serial "
                     "TNC) once the program has started."),
      QStringLiteral("SOURCE"));
  const QCommandLineOption capture(QStringLiteral("capture"),
                                   QStringLiteral("With --listen: the capture file the pass goes into (default: a new "
                                                  "pass-YYYYMMDD-HHMMSSZ.kiss in $XDG_DATA_HOME/pindaro/passes)."),
                                   QStringLiteral("FILE"));
  const QCommandLineOption reset(QStringLiteral("reset-settings"),
                                 QStringLiteral("Forgets everything Pindaro keeps between runs (the Listen "
                                                "dialog's sources, the dialogs' choices, the gauges' "
                                                "channels), then ends."));
  parser.addOption(listen);
  parser.addOption(capture);
  parser.addOption(reset);
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("A WOD file or a KISS capture to open once the program has started."),
                               QStringLiteral("[file]"));
  // An unknown option is the window system's business: what the parser did
  // recognise still counts.
  parser.parse(arguments);
  ProgramCommandLine line;
  line.unknown = parser.unknownOptionNames();
  line.files = parser.positionalArguments();
  // --help-all comes with the help option; the window system's options it
  // would add are the window system's to tell.
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    line.action = ProgramCommandLine::Action::Help;
    line.text = parser.helpText();
  } else if (parser.isSet(version)) {
    line.action = ProgramCommandLine::Action::Version;
    line.text = QStringLiteral("pindaro ") + QStringLiteral(PINDARO_VERSION) + QLatin1Char('\n');
  } else if (parser.isSet(reset)) {
    line.action = ProgramCommandLine::Action::ResetSettings;
  } else if (parser.isSet(capture) && !parser.isSet(listen)) {
    line.action = ProgramCommandLine::Action::Refused;
    line.text = QStringLiteral("pindaro: --capture needs --listen\n");
  } else {
    line.listen = parser.value(listen);
    line.capture = parser.value(capture);
  }
  return line;
}

QString UnknownOptionText(const ProgramCommandLine& line) {
  if (line.unknown.isEmpty()) return {};
  const QString& name = line.unknown.front();
  return QStringLiteral("pindaro: unknown option %1%2\nTry 'pindaro --help' for the options.\n")
      .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
}

}  // namespace pindaro
