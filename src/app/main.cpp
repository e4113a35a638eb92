#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cerrno>
#include <cstdio>

#include "app/command_line.h"
#include "app/file_drops.h"
#include "app/frm_pindaro.h"
#include "app/handed_file.h"
#include "app/program_archive.h"
#include "app/program_settings.h"
#include "app/program_windows.h"
#include "core/data_files.h"
#include "history/gui/frm_history.h"
#include "tlm/gui/frm_listen.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/app_context.h"
#include "ui/icons.h"
#include "ui/window_places.h"

namespace {

// Forgets the settings: what to print, and whether it failed.
bool ResetSettings(QString& text) {
  const pindaro::SettingsReset reset = pindaro::ResetProgramSettings();
  if (!reset.failure.isEmpty()) {
    text = QStringLiteral("pindaro: could not forget the settings: %1\n").arg(reset.failure);
    return false;
  }
  text = QStringLiteral("pindaro: forgot everything kept (%1)\n").arg(reset.file);
  return true;
}

// True when no window system can be found: nothing names one (neither
// DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM, no -platform option, not
// a Wayland session). Anything that does is left to the window system to try.
bool NoDisplay(const QStringList& arguments) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!qEnvironmentVariableIsEmpty(name)) return false;
  if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland")) return false;
  return !arguments.contains(QLatin1String("-platform")) && !arguments.contains(QLatin1String("--platform"));
}

// Help, version, forgetting the settings and a refused command line need no
// window system: they are answered with only the core of Qt running, before
// any display is looked for.
bool AnsweredWithoutWindows(int argc, char* argv[], int& rc, pindaro::ProgramCommandLine& line) {
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("pindaro"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PINDARO_VERSION));
  line = pindaro::ReadProgramCommandLine(QCoreApplication::arguments());
  if (line.action == pindaro::ProgramCommandLine::Action::Run) {
    if (!NoDisplay(QCoreApplication::arguments())) return false;
    // Told plainly, instead of the window system's abort.
    std::fputs(
        "pindaro: no display to open the windows on (DISPLAY is not set); pindaro-cli exports, lists "
        "and plots files without one\n",
        stderr);
    rc = 1;
    return true;
  }
  const bool refused = line.action == pindaro::ProgramCommandLine::Action::Refused;
  const bool failed = line.action == pindaro::ProgramCommandLine::Action::ResetSettings && !ResetSettings(line.text);
  std::FILE* to = refused || failed ? stderr : stdout;
  const QByteArray text = line.text.toLocal8Bit();
  const bool written = std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), to) ==
                           static_cast<std::size_t>(text.size()) &&
                       std::fflush(to) == 0;
  rc = refused ? 2 : written && !failed ? 0 : 1;
  return true;
}

// SIGINT, SIGTERM and SIGHUP (the terminal it ran in closed) end the program
// as "Exit" does: a pass being recorded is stopped and its file made durable
// first. The handler only writes a byte to
// a pipe the event loop watches.
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t put = ::write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

void EndOnSignals(pindaro::AppContext& app, QObject* owner) {
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, owner, [&app] { app.RequestEnd(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  // A capture that is a FIFO whose reader left fails its write with EPIPE,
  // which the recording reports, instead of killing the program and the pass.
  ::signal(SIGPIPE, SIG_IGN);
  pindaro::ProgramCommandLine line;
  if (int rc = 0; AnsweredWithoutWindows(argc, argv, rc, line)) return rc;
  QApplication qapp(argc, argv);
  pindaro::UseProgramSettings();
  // The window system has taken its own options and their values: read
  // again, what is left is the program's.
  line = pindaro::ReadProgramCommandLine(QCoreApplication::arguments());
  if (line.action == pindaro::ProgramCommandLine::Action::Refused) {
    const QByteArray text = line.text.toLocal8Bit();
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    return 2;
  }
  // The program ends through its main window alone, whatever else is open.
  QApplication::setQuitOnLastWindowClosed(false);
  pindaro::InstallProgramIcon();

  pindaro::SharedState state;
  pindaro::AppContext app{.state = state, .platform = pindaro::QtPlatform()};
  app.programDir = QCoreApplication::applicationDirPath();
  app.dataDirs = pindaro::DataSearchDirs(app.programDir.toStdString(), pindaro::ProcessEnvironment);
  app.endProgram = [] {
    // Leave the event loop without asking any window to close; the windows go
    // out of sight now, so the end is immediate even inside a long handler.
    for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    QCoreApplication::exit(0);
  };

  pindaro::ProgramWindows windows(app);
  pindaro::WindowPlaces places;
  pindaro::FileDrops drops(app, windows);
  qapp.installEventFilter(&places);
  qapp.installEventFilter(&drops);
  auto* mainWindow = pindaro::CreateMainWindow(app, windows);
  mainWindow->show();
  // Kept before any file is opened: a file handed over is archived too.
  pindaro::ProgramArchive archive(app);
  archive.AddCommands(mainWindow->findChild<QMenu*>(QStringLiteral("File")),
                      mainWindow->findChild<QAction*>(QStringLiteral("mnuExit")));
  archive.Apply();
  // A file handed over is opened once the start-up has ended and the main
  // window is up.
  if (!line.files.isEmpty()) {
    QTimer::singleShot(0, mainWindow,
                       [&app, &windows, files = line.files] { pindaro::OpenHandedFiles(app, windows, files); });
  }
  if (line.history) QTimer::singleShot(0, mainWindow, [&app, &windows] { pindaro::ShowHistory(app, windows.history); });
  if (!line.listen.isEmpty()) {
    QTimer::singleShot(0, mainWindow, [&app, &windows, line] {
      QString capture = line.capture;
      if (capture.isEmpty()) {
        capture = pindaro::NewPassFile(pindaro::DefaultPassFolder(), QDateTime::currentDateTimeUtc());
        QDir().mkpath(QFileInfo(capture).absolutePath());
      }
      pindaro::StartListening(app, windows.tlm, line.listen.toStdString(),
                              QFileInfo(capture).absoluteFilePath().toStdString());
      // A source the program listens to from its command line is offered in
      // the Listen dialog too, as one typed there is.
      if (pindaro::Listening(windows.tlm)) pindaro::RememberListenSource(line.listen);
    });
  }
  EndOnSignals(app, mainWindow);
  const int rc = QApplication::exec();

  // Discard what is left without running any closing handling.
  QList<QPointer<QWidget>> remaining;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!w->parentWidget()) remaining.append(w);
  for (const QPointer<QWidget>& w : remaining) delete w.data();
  return rc;
}
