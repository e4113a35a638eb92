// A file handed to the program when it starts (on the command line, from a
// file manager): which argument names it, where the start-up finds the
// bundled files, and how the file is opened or refused. Driven offscreen with
// scripted dialogs.
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <array>

#include "../core/loopback_tnc.h"
#include "app/command_line.h"
#include "app/file_drops.h"
#include "app/frm_pindaro.h"
#include "app/handed_file.h"
#include "app/program_windows.h"
#include "calibration/coefficients.h"
#include "gui_test_registry.h"
#include "test_support.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_commands.h"
#include "tlm/gui/tlm_listen.h"
#include "ui/app_context.h"
#include "wod/gui/frm_wod_file.h"
#include "wod/gui/wod_commands.h"
#include "wod/wod_reader.h"

using namespace pindaro;

namespace {

using testing::Golden;
using testing::ReadFile;
using testing::WriteFile;

// The Debug Screen after listing the frames of a golden capture: its initial
// text "Label1", then every line with a line end.
QString DebugTextFor(const char* capture) {
  QString text = QStringLiteral("Label1");
  const QString frames = QString::fromLatin1(ReadFile(Golden(capture) + QStringLiteral(".frames.txt")));
  for (const QString& line : frames.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) text += line + QLatin1Char('\n');
  return text;
}

// "{0}", "{1}", "{2}" in `text` as the three places' paths.
QString Fill(QString text, const std::array<QString, 3>& places) {
  for (int i = 0; i < 3; ++i) text.replace(QStringLiteral("{%1}").arg(i), places[static_cast<std::size_t>(i)]);
  return text;
}

// One program run. Three temporary folders stand for the places the bundled
// files are looked in: beside the executable, the user's data folder, the
// installed data folder.
struct Run {
  std::array<QTemporaryDir, 3> dirs;
  std::array<QString, 3> places;
  QTemporaryDir work;
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};

  Run() {
    for (std::size_t i = 0; i < dirs.size(); ++i) {
      places[i] = dirs[i].path();
      app.dataDirs.push_back(places[i].toStdString());
    }
    app.programDir = places[0];
    app.endProgram = [] {};
  }
  ~Run() { testing::DeleteAllWindows(); }

  QString In(int place, const char* name) const {
    return QDir(places[static_cast<std::size_t>(place)]).filePath(QString::fromLatin1(name));
  }
  void PutCoefficients(int place) {
    if (!QFile::copy(Golden("echocoef-test.csv"), In(place, "echocoef.csv"))) qFatal("cannot copy the coefficients");
  }
  // The start-up, as the program runs it.
  void Start() { CreateMainWindow(app, windows)->show(); }
  // The start-up with the coefficient file in the user's data folder, or none.
  void Start(bool coefficients) {
    if (coefficients) PutCoefficients(1);
    Start();
  }

  const std::vector<UserMessage>& Shown() const { return fake.messages.shown; }
  QString WodText(const char* label) const { return windows.wod.frmWODFile->Label(label)->text(); }
  QString TlmText(const char* label) const { return windows.tlm.frmTLMData->Label(label)->text(); }
};

}  // namespace

class HandedFileTest : public QObject {
  Q_OBJECT

 private slots:
  void handedFile_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    const auto row = [](const char* tag, std::initializer_list<const char*> args, const char* file) {
      QStringList list;
      for (const char* a : args) list << QString::fromUtf8(a);
      QTest::newRow(tag) << list << QString::fromUtf8(file);
    };
    row("no arguments at all", {}, "");
    row("the program alone", {"pindaro"}, "");
    row("a file", {"pindaro", "/data/orbit.wod"}, "/data/orbit.wod");
    row("a relative file", {"pindaro", "orbit.wod"}, "orbit.wod");
    row("the first of two", {"pindaro", "a.wod", "b.kiss"}, "a.wod b.kiss");
    row("after options", {"pindaro", "-v", "--verbose", "a.kiss"}, "a.kiss");
    row("options only", {"pindaro", "-v", "--verbose"}, "");
    row("an option after the file", {"pindaro", "a.wod", "-v"}, "a.wod");
    row("after the end of options", {"pindaro", "--", "-a.wod"}, "-a.wod");
    row("a second end of options is a file", {"pindaro", "--", "--"}, "--");
    row("options, end of options, file", {"pindaro", "-x", "--", "b.wod"}, "b.wod");
    row("end of options alone", {"pindaro", "--"}, "");
    row("a dash is a file", {"pindaro", "-"}, "-");
    row("a dash before a file", {"pindaro", "-", "a.wod"}, "- a.wod");
    row("the program's own name is no file", {"orbit.wod"}, "");
    row("blanks in the name", {"pindaro", "/my data/orbit 1.wod"}, "/my data/orbit 1.wod");
    row("the listening options' values are no file",
        {"pindaro", "--listen", "localhost:8001", "--capture", "pass.kiss"}, "");
    row("a file after the listening options", {"pindaro", "--listen", "host:1", "a.wod"}, "a.wod");
    row("--history takes no value", {"pindaro", "--history", "a.wod"}, "a.wod");
    row("the window system's options and values are no file",
        {"pindaro", "-platform", "offscreen", "--display", ":1", "-style=fusion", "-reverse", "a.wod"}, "a.wod");
  }
  void handedFile() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const ProgramCommandLine line = ReadProgramCommandLine(arguments);
    QCOMPARE(line.files.join(QLatin1Char(' ')), file);
    QCOMPARE(line.history, arguments.contains(QStringLiteral("--history")));
  }

  // Options the window system did not take are mistakes, told with the usage.
  void unknownOptionsAreTold() {
    QCOMPARE(UnknownOptionText(ReadProgramCommandLine({QStringLiteral("pindaro"), QStringLiteral("a.wod")})),
             QString());
    QCOMPARE(UnknownOptionText(ReadProgramCommandLine({QStringLiteral("pindaro"), QStringLiteral("--bogus")})),
             QStringLiteral("pindaro: unknown option --bogus\nTry 'pindaro --help' for the options.\n"));
    QCOMPARE(UnknownOptionText(ReadProgramCommandLine({QStringLiteral("pindaro"), QStringLiteral("-x")})),
             QStringLiteral("pindaro: unknown option -x\nTry 'pindaro --help' for the options.\n"));
    // Refused before any display is opened, and before the settings are
    // forgotten; help beside a mistake still answers.
    using Action = ProgramCommandLine::Action;
    const auto action = [](std::initializer_list<const char*> args) {
      QStringList list{QStringLiteral("pindaro")};
      for (const char* a : args) list << QString::fromUtf8(a);
      return ReadProgramCommandLine(list).action;
    };
    QCOMPARE(action({"--bogus"}), Action::Refused);
    QCOMPARE(action({"--reset-settings", "-x"}), Action::Refused);
    QCOMPARE(action({"--help", "--bogus"}), Action::Help);
    QCOMPARE(action({"-platform", "offscreen", "-stylesheet", "a.qss", "a.wod"}), Action::Run);
  }

  // Each bundled file comes from the first place that has it; the coefficient
  // file's message, when there is one, is today's.
  void startupFindsTheBundledFiles_data() {
    QTest::addColumn<QString>("coefficients");  // per place: '-' nothing, 'C' the file, 'D' a folder
    QTest::addColumn<QString>("help");          // per place: '-' nothing, 'H' a help file
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<QString>("helpFile");
    // clang-format off
    const QString missing = QString::fromUtf8(kCoeffMissingText.data(), static_cast<qsizetype>(kCoeffMissingText.size()));
    QTest::newRow("user's folder, help installed") << "-C-" << "--H" << true << "" << "{2}/Pindaro.hlp";
    QTest::newRow("installed folder only") << "--C" << "---" << true << "" << "{0}/Pindaro.hlp";
    QTest::newRow("beside wins over both") << "CDD" << "HHH" << true << "" << "{0}/Pindaro.hlp";
    QTest::newRow("user's folder wins over installed") << "-CD" << "-HH" << true << "" << "{1}/Pindaro.hlp";
    QTest::newRow("a folder beside stops the search") << "DCC" << "H--" << false
                                                      << "{0}/echocoef.csv: Is a directory" << "{0}/Pindaro.hlp";
    QTest::newRow("a folder in the user's place") << "-DC" << "---" << false
                                                  << "{1}/echocoef.csv: Is a directory" << "{0}/Pindaro.hlp";
    QTest::newRow("none anywhere") << "---" << "-H-" << false << missing << "{1}/Pindaro.hlp";
    // clang-format on
  }
  void startupFindsTheBundledFiles() {
    QFETCH(QString, coefficients);
    QFETCH(QString, help);
    QFETCH(bool, loaded);
    QFETCH(QString, message);
    QFETCH(QString, helpFile);
    Run run;
    for (int p = 0; p < 3; ++p) {
      if (coefficients[p] == QLatin1Char('C')) run.PutCoefficients(p);
      if (coefficients[p] == QLatin1Char('D')) QVERIFY(QDir().mkdir(run.In(p, "echocoef.csv")));
      if (help[p] == QLatin1Char('H')) WriteFile(run.In(p, "Pindaro.hlp"), "help");
    }
    run.Start();

    QCOMPARE(run.state.calibration.gCoeffLoaded, loaded);
    QCOMPARE(run.state.calibration.gCoeffCount, loaded ? 40 : 0);
    QCOMPARE(run.app.helpFile, Fill(helpFile, run.places));
    if (message.isEmpty()) {
      QVERIFY(run.Shown().empty());
    } else {
      QCOMPARE(run.Shown().size(), std::size_t(1));
      QCOMPARE(QString::fromStdString(run.Shown()[0].text), Fill(message, run.places));
      QCOMPARE(run.Shown()[0].title, std::string(kCoeffErrorTitle));
    }
  }

  // Both open dialogs start in the folder holding the samples.
  void dialogsStartWhereTheSamplesAre_data() {
    QTest::addColumn<int>("place");  // -1: no samples anywhere
    QTest::addColumn<QString>("folder");
    QTest::newRow("beside the executable") << 0 << "{0}";
    QTest::newRow("user's folder") << 1 << "{1}";
    QTest::newRow("installed folder") << 2 << "{2}";
    QTest::newRow("nowhere") << -1 << "{0}";
  }
  void dialogsStartWhereTheSamplesAre() {
    QFETCH(int, place);
    QFETCH(QString, folder);
    Run run;
    run.PutCoefficients(0);
    if (place >= 0) WriteFile(run.In(place, "sample.wod"), ReadFile(Golden("orbit-a.wod")));
    run.Start();
    OpenWodFile(run.app, run.windows.wod);  // cancelled
    OpenTlmFile(run.app, run.windows.tlm);  // cancelled
    QCOMPARE(run.fake.fileDialog.asked.size(), std::size_t(2));
    for (const FileDialogSettings& asked : run.fake.fileDialog.asked)
      QCOMPARE(QString::fromStdString(asked.initialDirectory), Fill(folder, run.places));
  }

  void aWodFileOpensAsIfChosen_data() {
    QTest::addColumn<QString>("name");  // empty: the golden file where it lies
    QTest::newRow("golden file") << "";
    QTest::newRow("blanks and accents in the name") << QStringLiteral("Umlauf \u00e4 1.wod");
  }
  void aWodFileOpensAsIfChosen() {
    QFETCH(QString, name);
    Run run;
    run.Start(true);
    QString path = Golden("orbit-a.wod");
    if (!name.isEmpty()) {
      const QString copy = run.work.filePath(name);
      QVERIFY(QFile::copy(path, copy));
      path = copy;
    }
    OpenHandedFile(run.app, run.windows, path);
    testing::WaitForLoad(run.app);

    QVERIFY(run.Shown().empty());
    QVERIFY(run.windows.wod.frmWODFile && run.windows.wod.frmWODFile->isVisible());
    QCOMPARE(run.windows.wod.frmWODFile->windowTitle(), QStringLiteral("WOD Data File"));
    QCOMPARE(run.WodText("lblReadCount"), QStringLiteral("12"));
    QCOMPARE(run.WodText("lblNumChan"), QStringLiteral("35"));
    QCOMPARE(run.WodText("lblPos"), QStringLiteral("1"));
    QVERIFY(run.state.loaded.gDataLoaded);
    QCOMPARE(QString::fromStdString(run.state.loaded.gInputFileName), path);
    QCOMPARE(QString::fromStdString(run.app.cdDataFile.fileName), path);
    QVERIFY(!run.windows.tlm.frmTLMData);
    // The next Open WOD File dialog opens on it, as after a choice there.
    OpenWodFile(run.app, run.windows.wod);
    QCOMPARE(QString::fromStdString(run.fake.fileDialog.asked.back().fileName), path);
  }

  // A capture needs no coefficient file, as Open TLM Data File does not.
  void aCaptureOpensAsIfChosen_data() {
    QTest::addColumn<bool>("coefficients");
    QTest::newRow("coefficients loaded") << true;
    QTest::newRow("no coefficients") << false;
  }
  void aCaptureOpensAsIfChosen() {
    QFETCH(bool, coefficients);
    Run run;
    run.Start(coefficients);
    const std::size_t before = run.Shown().size();
    const QString path = Golden("capture-a.kiss");
    OpenHandedFile(run.app, run.windows, path);
    testing::WaitForLoad(run.app);

    QCOMPARE(run.Shown().size(), before);
    QVERIFY(run.windows.tlm.frmDebug && run.windows.tlm.frmDebug->isVisible());
    QCOMPARE(run.windows.tlm.frmDebug->Text(), DebugTextFor("capture-a.kiss"));
    QVERIFY(run.windows.tlm.frmTLMData && run.windows.tlm.frmTLMData->isVisible());
    QCOMPARE(run.windows.tlm.frmTLMData->windowTitle(), QStringLiteral("Rudak Telemetry Data"));
    QCOMPARE(run.TlmText("lblReadCount"), QStringLiteral("4"));
    QCOMPARE(testing::ShownPath(run.windows.tlm.frmTLMData->Label("lblInputFileName")), path);
    QCOMPARE(run.state.loaded.gRecordCount(), 4);
    QCOMPARE(QString::fromStdString(run.app.cdDataFile.fileName), path);
    QVERIFY(!run.windows.wod.frmWODFile);
    QVERIFY(!run.app.busy.Loading());
  }

  // A frame archive is a capture to the program as to every command,
  // whatever its first line: a frame longer than 4 kB, or a heading.
  void anArchiveOpensWhateverItsFirstLine_data() {
    QTest::addColumn<QByteArray>("first");  // the line before two short frames
    QByteArray longFrame = "2024-03-10 09:53:03|A8989A924040E0A4AA88829682E103F0FF82ED65";
    longFrame += QByteArray(5000, '0');
    QTest::newRow("a frame of 2.5 kB") << longFrame;
    QTest::newRow("a heading") << QByteArray("time|frame");
  }
  void anArchiveOpensWhateverItsFirstLine() {
    QFETCH(QByteArray, first);
    Run run;
    run.Start(false);
    const std::size_t before = run.Shown().size();
    const QByteArray line = "2024-03-10 09:53:05|A8989A924040E0A4AA88829682E103F0FF82ED65050010";
    const QString path = run.work.filePath(QStringLiteral("pass.txt"));
    WriteFile(path, first + "\n" + line + "\n" + line + "\n");
    OpenHandedFile(run.app, run.windows, path);
    testing::WaitForLoad(run.app);

    QCOMPARE(run.Shown().size(), before);
    QVERIFY(run.windows.tlm.frmTLMData && run.windows.tlm.frmTLMData->isVisible());
    QCOMPARE(run.state.loaded.gRecordCount(), first.startsWith("2024") ? 3 : 2);
  }

  // Named relative to the working folder on the command line ("pindaro
  // orbit.wod"), a file is opened under its full path, as the open dialogs
  // hand it back and as pindaro-cli names it: the export's second line names
  // the file in full.
  void aRelativeNameOpensUnderItsFullPath_data() {
    QTest::addColumn<QString>("file");   // the golden file copied into the working folder
    QTest::addColumn<QString>("given");  // its name as given
    // clang-format off
    QTest::newRow("WOD file") << "orbit-a.wod" << "orbit-a.wod";
    QTest::newRow("WOD file, dot slash") << "orbit-a.wod" << "./orbit-a.wod";
    QTest::newRow("capture") << "capture-a.kiss" << "capture-a.kiss";
    // clang-format on
  }
  void aRelativeNameOpensUnderItsFullPath() {
    QFETCH(QString, file);
    QFETCH(QString, given);
    Run run;
    run.Start(true);
    const QString full = run.work.filePath(file);
    QVERIFY(QFile::copy(Golden(file.toLatin1().constData()), full));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(run.work.path()));
    OpenHandedFile(run.app, run.windows, given);
    testing::WaitForLoad(run.app);
    QDir::setCurrent(previous);

    QVERIFY(run.Shown().empty());
    QVERIFY(run.state.loaded.gDataLoaded);
    QCOMPARE(QString::fromStdString(run.state.loaded.gInputFileName), full);
    QCOMPARE(QString::fromStdString(run.app.cdDataFile.fileName), full);
  }

  // While a pass is heard, a handed file of either kind is refused and the
  // pass stays the loaded capture.
  void refusedWhileListening_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("WOD file") << "orbit-a.wod";
    QTest::newRow("capture") << "capture-b.kiss";
  }
  void refusedWhileListening() {
    QFETCH(QString, file);
    Run run;
    run.Start(true);
    testing::LoopbackTnc tnc;
    const QString pass = run.work.filePath(QStringLiteral("pass.kiss"));
    StartListening(run.app, run.windows.tlm, tnc.Address(), pass.toStdString());
    QVERIFY(run.app.busy.Listening());
    FileHandle tncEnd = tnc.Accept();
    const QByteArray heard = ReadFile(Golden("capture-a.kiss"));
    QVERIFY(
        testing::SendAll(tncEnd.get(), std::string_view(heard.constData(), static_cast<std::size_t>(heard.size()))));
    QTRY_COMPARE(run.state.loaded.gRecordCount(), 4);
    const std::string dialogName = run.app.cdDataFile.fileName;

    OpenHandedFile(run.app, run.windows, Golden(file.toLatin1().constData()));
    testing::WaitForLoad(run.app);

    QCOMPARE(run.Shown().size(), std::size_t(1));
    QCOMPARE(
        QString::fromStdString(run.Shown()[0].text),
        QStringLiteral("Pindaro is listening to %1. Stop listening first.").arg(QString::fromStdString(tnc.Address())));
    QCOMPARE(run.state.loaded.gLoadedKind, DataKind::Tlm);
    QCOMPARE(QString::fromStdString(run.state.loaded.gInputFileName), pass);
    QCOMPARE(run.state.loaded.gRecordCount(), 4);
    QCOMPARE(run.app.cdDataFile.fileName, dialogName);
    QVERIFY(!run.windows.wod.frmWODFile);
    QVERIFY(run.app.busy.Listening());
    StopListening(run.windows.tlm);
    QTRY_VERIFY(!Listening(run.windows.tlm));
  }

  // A file dropped on any window opens as a handed file: the first of
  // several, with the others named; a folder refused as handed.
  void droppedFilesOpen_data() {
    QTest::addColumn<QString>("target");       // the window dropped on
    QTest::addColumn<QStringList>("dropped");  // golden files; "DIR" the work folder
    QTest::addColumn<int>("kind");             // the data kind loaded after
    QTest::addColumn<QString>("message");      // {1}: the second file, {d}: the folder
    const int wod = static_cast<int>(DataKind::Wod), tlm = static_cast<int>(DataKind::Tlm);
    const auto Files = [](std::initializer_list<const char*> names) {
      QStringList files;
      for (const char* name : names) files << QString::fromLatin1(name);
      return files;
    };
    QTest::newRow("capture on the main window") << "frmPindaro" << Files({"capture-a.kiss"}) << tlm << "";
    QTest::newRow("WOD file on the Rudak window") << "frmTLMData" << Files({"orbit-a.wod"}) << wod << "";
    QTest::newRow("two files") << "frmPindaro" << Files({"capture-a.kiss", "orbit-a.wod"}) << tlm
                               << "Pindaro opens one file at a time. Not opened:\n{1}";
    QTest::newRow("a folder") << "frmPindaro" << Files({"DIR"}) << static_cast<int>(DataKind::None)
                              << "Cannot read {d}:\nIs a directory.";
  }
  void droppedFilesOpen() {
    QFETCH(QString, target);
    QFETCH(QStringList, dropped);
    QFETCH(int, kind);
    QFETCH(QString, message);
    Run run;
    FileDrops drops(run.app, run.windows);
    qApp->installEventFilter(&drops);
    run.Start(true);
    if (target == QStringLiteral("frmTLMData")) {
      OpenHandedFile(run.app, run.windows, Golden("capture-b.kiss"));
      testing::WaitForLoad(run.app);
    }
    const std::size_t before = run.Shown().size();
    const std::string nameBefore = run.state.loaded.gInputFileName;
    QList<QUrl> urls;
    for (const QString& name : dropped)
      urls << QUrl::fromLocalFile(name == QStringLiteral("DIR") ? run.work.path()
                                                                : Golden(name.toLatin1().constData()));
    QMimeData data;
    data.setUrls(urls);
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == target && w->isVisible()) window = w;
    QVERIFY(window);
    QVERIFY(window->acceptDrops());
    // Over one of its controls, as a user lets go wherever the pointer is.
    QWidget* over = window->findChildren<QWidget*>().value(0, window);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(over, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(over, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);  // the file stays where it was
    // Opened after the drop has returned.
    QCOMPARE(run.state.loaded.gInputFileName, nameBefore);
    QTRY_VERIFY(run.Shown().size() > before || run.app.busy.Loading() || run.state.loaded.gInputFileName != nameBefore);
    testing::WaitForLoad(run.app);

    QCOMPARE(static_cast<int>(run.state.loaded.gLoadedKind), kind);
    if (kind != static_cast<int>(DataKind::None))
      QCOMPARE(QString::fromStdString(run.state.loaded.gInputFileName), Golden(dropped[0].toLatin1().constData()));
    QCOMPARE(run.Shown().size(), before + (message.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
      message.replace(QStringLiteral("{d}"), run.work.path());
      if (dropped.size() > 1) message.replace(QStringLiteral("{1}"), Golden(dropped[1].toLatin1().constData()));
      QCOMPARE(QString::fromStdString(run.Shown().back().text), message);
    }
  }

  // A drag of text or of a web address is not taken for a file.
  void dragsOfOtherThingsAreNotTaken() {
    Run run;
    FileDrops drops(run.app, run.windows);
    qApp->installEventFilter(&drops);
    run.Start(true);
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/pass.kiss"))});
    QMimeData text;
    text.setText(QStringLiteral("pass.kiss"));
    QVERIFY(DroppedFiles(&web).isEmpty());
    QWidget* window = run.app.frmPindaro.data();
    for (QMimeData* data : {&web, &text}) {
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(window, &enter);
      QVERIFY(!enter.isAccepted());
    }
  }

  // A file that cannot be opened as either kind gets one message and opens
  // nothing; the open dialog keeps the name it had.
  void refusedFiles_data() {
    QTest::addColumn<QString>("name");  // in the run's work folder; "GOLDEN:x" for a golden file
    // The file's bytes; none: no file; "DIR" a folder; "FIFO" a named pipe; "EMPTY" an empty file.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("coefficients");
    QTest::addColumn<QString>("text");  // {f}: the file's path
    QTest::addColumn<QString>("title");
    const QString pindaro = QStringLiteral("Pindaro");
    const QString neither = QStringLiteral("{f} is neither a WOD file nor a TLM capture file.");
    QTest::newRow("missing file") << "missing.wod" << QByteArray() << true
                                  << "Cannot read {f}:\nNo such file or directory." << pindaro;
    QTest::newRow("folder") << "folder.wod" << QByteArray("DIR") << true << "Cannot read {f}:\nIs a directory."
                            << pindaro;
    // Looking at a pipe's first bytes would wait for a writer.
    QTest::newRow("named pipe") << "pipe.kiss" << QByteArray("FIFO") << true
                                << "Cannot read {f}:\nIs a named pipe, not a file." << pindaro;
    QTest::newRow("text file") << "notes.txt" << QByteArray("Pindaro notes\n") << true << neither << pindaro;
    QTest::newRow("empty file") << "empty.wod" << QByteArray("EMPTY") << true << neither << pindaro;
    QTest::newRow("coefficient file") << "GOLDEN:echocoef-test.csv" << QByteArray() << true << neither << pindaro;
    QTest::newRow("WOD file without coefficients")
        << "GOLDEN:orbit-a.wod" << QByteArray() << false
        << "{f} is a WOD file; WOD files need the coefficient file echocoef.csv, which was not loaded." << pindaro;
    QTest::newRow("empty WOD file without coefficients")
        << "GOLDEN:orbit-c.wod" << QByteArray() << false
        << "{f} is a WOD file; WOD files need the coefficient file echocoef.csv, which was not loaded." << pindaro;
    // A WOD header without its channel list: the WOD reader's own message.
    QTest::newRow("WOD header alone") << "header.wod" << QByteArray("\x9A\x5F\x01\x00\xEA\x82\x2A\xF0\x3C\x00\x23", 11)
                                      << true << "Cannot read the WOD file {f}:\n"
                                      << QString::fromUtf8(kWodErrorTitle.data(),
                                                           static_cast<qsizetype>(kWodErrorTitle.size()));
  }
  void refusedFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, coefficients);
    QFETCH(QString, text);
    QFETCH(QString, title);
    Run run;
    run.Start(coefficients);
    QString path;
    if (name.startsWith(QStringLiteral("GOLDEN:"))) {
      path = Golden(name.mid(7).toLatin1().constData());
    } else {
      path = run.work.filePath(name);
      if (bytes == "DIR") {
        QVERIFY(QDir().mkdir(path));
      } else if (bytes == "FIFO") {
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
      } else if (bytes == "EMPTY") {
        WriteFile(path, QByteArray());
      } else if (!bytes.isEmpty()) {
        WriteFile(path, bytes);
      }
    }
    const std::size_t before = run.Shown().size();
    QCOMPARE(before, std::size_t(coefficients ? 0 : 1));
    const std::string dialogName = run.app.cdDataFile.fileName;
    ::alarm(20);  // a load that waited for ever ends the test program, failed
    OpenHandedFile(run.app, run.windows, path);
    testing::WaitForLoad(run.app);
    ::alarm(0);

    QCOMPARE(run.Shown().size(), before + 1);
    const UserMessage& m = run.Shown().back();
    const QString expected = QString(text).replace(QStringLiteral("{f}"), path);
    if (expected.endsWith(QLatin1Char('\n'))) {  // the reader's reason follows
      QVERIFY2(QString::fromStdString(m.text).startsWith(expected), m.text.c_str());
    } else {
      QCOMPARE(QString::fromStdString(m.text), expected);
    }
    QCOMPARE(QString::fromStdString(m.title), title);
    QCOMPARE(m.icon, MessageIcon::Error);
    QVERIFY(!run.windows.wod.frmWODFile || !run.windows.wod.frmWODFile->isVisible());
    QVERIFY(!run.windows.tlm.frmTLMData);
    QVERIFY(!run.windows.tlm.frmDebug);
    QVERIFY(!run.state.loaded.gDataLoaded);
    if (title == QStringLiteral("Pindaro")) QCOMPARE(run.app.cdDataFile.fileName, dialogName);
  }
};

PINDARO_GUI_TEST(HandedFileTest)
#include "handed_file_test.moc"
