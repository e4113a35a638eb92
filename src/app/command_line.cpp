#include "app/command_line.h"

#include <QCommandLineParser>

namespace pindaro {
namespace {

// The options the window system takes for itself when it starts, with one
// dash or two (those of Qt's applications and of its X11 platform), and
// whether the next argument is the option's value. Three name their value in
// the same argument instead: "-style=NAME", "-stylesheet=FILE",
// "-qmljsdebugger=PORT".
bool WindowSystemOption(const QString& argument, bool& takesValue) {
  static const QStringList kWithValue =
      QStringLiteral(
          "platform platformpluginpath platformtheme plugin qwindowgeometry qwindowicon qwindowtitle "
          "session display geometry title icon name visual style stylesheet")
          .split(QLatin1Char(' '));
  static const QStringList kAlone =
      QStringLiteral("reverse widgetcount sync nograb dograb testability").split(QLatin1Char(' '));
  static const QStringList kJoined = QStringLiteral("style stylesheet qmljsdebugger").split(QLatin1Char(' '));
  if (!argument.startsWith(QLatin1Char('-'))) return false;
  const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
  takesValue = kWithValue.contains(name);
  if (takesValue || kAlone.contains(name)) return true;
  const qsizetype equals = name.indexOf(QLatin1Char('='));
  return equals > 0 && kJoined.contains(name.left(equals));
}

// `arguments` without the window system's options and their values, which it
// takes when it starts; up to an end of options ("--"), after which every
// argument is a file.
QStringList WithoutWindowSystemOptions(const QStringList& arguments) {
  QStringList left = arguments.mid(0, 1);
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    bool takesValue = false;
    if (arguments[i] == QLatin1String("--")) {
      left << arguments.mid(i);
      break;
    }
    // One with no value after it is left by the window system too.
    const bool taken = WindowSystemOption(arguments[i], takesValue) && (!takesValue || i + 1 < arguments.size());
    if (!taken) left << arguments[i];
    if (taken && takesValue) ++i;
  }
  return left;
}

}  // namespace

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
  const QCommandLineOption history(QStringLiteral("history"),
                                   QStringLiteral("Opens the History window, the archive's channels over time, once "
                                                  "the program has started."));
  parser.addOption(listen);
  parser.addOption(capture);
  parser.addOption(history);
  parser.addOption(reset);
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("A WOD file or a KISS capture to open once the program has started."),
                               QStringLiteral("[file]"));
  // The window system's options set aside, an option the parser does not
  // know is a mistake; what it did recognise still counts (--help beside it
  // still answers).
  parser.parse(WithoutWindowSystemOptions(arguments));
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
  } else if (!line.unknown.isEmpty()) {
    // Refused before anything is done, forgetting included.
    line.action = ProgramCommandLine::Action::Refused;
    line.text = UnknownOptionText(line);
  } else if (parser.isSet(reset)) {
    line.action = ProgramCommandLine::Action::ResetSettings;
  } else if (parser.isSet(capture) && !parser.isSet(listen)) {
    line.action = ProgramCommandLine::Action::Refused;
    line.text = QStringLiteral("pindaro: --capture needs --listen\n");
  } else {
    line.listen = parser.value(listen);
    line.capture = parser.value(capture);
    line.history = parser.isSet(history);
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
