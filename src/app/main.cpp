#include <QApplication>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/command_line.h"
#include "app/frm_pindaro.h"
#include "app/handed_file.h"
#include "app/program_windows.h"
#include "core/data_files.h"
#include "ui/app_context.h"
#include "ui/icons.h"

namespace {

// Help and version need no window system: they are answered with only the
// core of Qt running, before any display is looked for.
bool AnsweredWithoutWindows(int argc, char* argv[], int& rc) {
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("pindaro"));
  QCoreApplication::setApplicationVersion(QStringLiteral(PINDARO_VERSION));
  const pindaro::ProgramCommandLine line = pindaro::ReadProgramCommandLine(QCoreApplication::arguments());
  if (line.action == pindaro::ProgramCommandLine::Action::Run) return false;
  const QByteArray text = line.text.toLocal8Bit();
  rc = std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout) ==
                   static_cast<std::size_t>(text.size()) &&
               std::fflush(stdout) == 0
           ? 0
           : 1;
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (int rc = 0; AnsweredWithoutWindows(argc, argv, rc)) return rc;
  QApplication qapp(argc, argv);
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
  auto* mainWindow = pindaro::CreateMainWindow(app, windows);
  mainWindow->show();
  // A file handed over is opened once the start-up has ended and the main
  // window is up.
  if (const QString file = pindaro::HandedFile(QCoreApplication::arguments()); !file.isEmpty())
    QTimer::singleShot(0, mainWindow, [&app, &windows, file] { pindaro::OpenHandedFile(app, windows, file); });
  const int rc = QApplication::exec();

  // Discard what is left without running any closing handling.
  QList<QPointer<QWidget>> remaining;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!w->parentWidget()) remaining.append(w);
  for (const QPointer<QWidget>& w : remaining) delete w.data();
  return rc;
}
