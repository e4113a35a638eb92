// The main window: start-up with and without a usable coefficient file, its
// controls and menus, its commands, the About box and the program end.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/frm_about.h"
#include "app/frm_pindaro.h"
#include "app/handed_file.h"
#include "app/program_windows.h"
#include "calibration/coefficients.h"
#include "calibration/gui/frm_coeff_view.h"
#include "gui_test_registry.h"
#include "test_support.h"
#include "ui/app_context.h"
#include "ui/icons.h"
#include "ui/recent_files.h"
#include "wod/gui/frm_tlm.h"

using namespace pindaro;

namespace {

// Drives the program's main window through scripted runs and checks what it shows and does. Each
// test builds a Run, which writes the requested coefficient files into a temporary program
// directory. It wires in a fake platform that records messages, file-dialog requests and help
// calls, then creates and shows the main window. The test then works controls, menu actions and
// keys, and checks the shared state, the recorded calls and the files written.
constexpr char kGoodFile[] =
    "C0,0,Battery,12.5,0.01,0,0,0,0,V,0,0,end\r\n"
    "C1,1,+5V Bus,0,1,0,0,0,0,V,0,0,end\r\n"
    "NOTES,,,,,,,,,,,,\r\n";
// Fails to load, so start-up takes the same reduced path as a missing file, but with a parse error
// as its message.
constexpr char kBadFile[] =  // a coefficient that is not a number
    "C0,0,Battery,twelve,0.01,0,0,0,0,V,0,0,end\r\n"
    "NOTES,,,,,,,,,,,,\r\n";

// Records, with every message, whether the main window was on screen then.
struct OrderedMessages : testing::RecordingMessages {
  // Set by Run before the main window exists, so a message shown during start-up finds frmPindaro
  // still null and records false.
  const AppContext* app = nullptr;
  std::vector<bool> mainVisible;
  void ShowMessage(QWidget* parent, const UserMessage& m) override {
    // Reads visibility at the moment of each message. startup() uses this to prove that
    // coefficient errors come before the window is shown, not after.
    mainVisible.push_back(app->frmPindaro && app->frmPindaro->isVisible());
    RecordingMessages::ShowMessage(parent, m);
  }
};

// One program run on a temporary program directory.
struct Run {
  // Members are built in declaration order, so state exists before app takes it by reference and
  // app exists before windows does; reordering these fields would hand out references to unbuilt
  // objects.
  QTemporaryDir dir;
  SharedState state;
  testing::FakePlatform fake;
  OrderedMessages messages;
  AppContext app{state};
  ProgramWindows windows{app};
  // Counts requests to end the program; endProgram only increments it, so windows stay alive after
  // Exit and the test can go on inspecting them.
  int endCalls = 0;

  // A null argument writes no file at all, which is how tests get the missing-file case; the RUDAK
  // file is left out unless given.
  explicit Run(const char* coefficients, const char* rudakCoefficients = nullptr) {
    if (coefficients) Write("echocoef.csv", coefficients);
    if (rudakCoefficients) Write("rudakcoef.csv", rudakCoefficients);
    messages.app = &app;
    app.platform = Platform{&messages, &fake.fileDialog, &fake.help};
    app.programDir = dir.path();
    app.endProgram = [this] { ++endCalls; };
    // Preset to true so startup() can see whether start-up clears it: it expects the flag false
    // exactly when the coefficients failed to load.
    state.loaded.gDataLoaded = true;         // the start-up must clear it
    CreateMainWindow(app, windows)->show();  // as the program does
  }
  ~Run() { testing::DeleteAllWindows(); }
  QString Write(const char* name, const QByteArray& bytes) {
    QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    // Aborts the whole run if the file cannot be fully written, so no test goes on against a
    // half-written coefficient or limits file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", name);
    return path;
  }
  template <class T>
  T* Get(const char* name) {
    // findChild searches all descendants by objectName, so controls inside frames and actions
    // inside menus are found alike.
    T* w = app.frmPindaro->findChild<T*>(QString::fromLatin1(name));
    // A renamed or missing control stops the run with its name instead of dereferencing null
    // later.
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QAction* Action(const char* name) { return Get<QAction>(name); }
  QAbstractButton* Button(const char* name) { return Get<QAbstractButton>(name); }
};

// Destroys widgets queued with deleteLater now, so QPointers to them read null before the next
// check.
void DeletePending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Counts only visible top-level widgets with that objectName; a count of 1 after two triggers
// shows the window was reused rather than duplicated.
int TopLevelsNamed(const QString& name) {
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == name && w->isVisible()) ++n;
  return n;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void startup_data() {
    // Selects the coefficient file by the ternary in startup(): 0 writes none, 1 writes kGoodFile,
    // 2 writes kBadFile.
    QTest::addColumn<int>("file");  // 0 none, 1 good, 2 bad
    QTest::addColumn<bool>("loaded");
    QTest::newRow("coefficient file present") << 1 << true;
    QTest::newRow("coefficient file missing") << 0 << false;
    QTest::newRow("coefficient file unreadable") << 2 << false;
  }
  void startup() {
    QFETCH(int, file);
    QFETCH(bool, loaded);
    // For the "missing" row, file 0 passes nullptr, so echocoef.csv is never written.
    Run run(file == 0 ? nullptr : file == 1 ? kGoodFile : kBadFile);

    // The help file path is built from the program directory whether or not the coefficients load.
    QCOMPARE(run.app.helpFile, run.dir.path() + QStringLiteral("/Pindaro.hlp"));
    QCOMPARE(run.state.calibration.gCoeffLoaded, loaded);
    QCOMPARE(run.state.loaded.gDataLoaded, !loaded);
    QCOMPARE(run.state.cursor.gActiveUnit.has_value(), loaded);
    // A successful load selects unit A; a failed one leaves no unit at all rather than a default.
    QCOMPARE(run.state.cursor.gActiveUnit == RudakUnit::A, loaded);
    // The dialog holds the path of a coefficient file that failed, nothing after a good one.
    QCOMPARE(run.app.cdDataFile.filter, std::string("All Files (*.*)|*.*"));
    // After a failure the dialog starts at the coefficient file's own path; after success the name
    // is empty.
    QCOMPARE(QString::fromStdString(run.app.cdDataFile.fileName),
             loaded ? QString() : run.dir.path() + QStringLiteral("/echocoef.csv"));

    // The failure is reported once, before the main window is on screen.
    QCOMPARE(run.messages.shown.size(), std::size_t(loaded ? 0 : 1));
    // Only the missing-file text is fixed; the unreadable file's message depends on the parse
    // error, so it is only checked to be non-empty.
    if (!loaded) {
      QCOMPARE(run.messages.mainVisible, std::vector<bool>{false});
      QCOMPARE(run.messages.shown[0].icon, MessageIcon::Error);
      QVERIFY(!run.messages.shown[0].text.empty());
      if (file == 0) {
        QCOMPARE(run.messages.shown[0].text, std::string(kCoeffMissingText));
        QCOMPARE(run.messages.shown[0].title, std::string(kCoeffErrorTitle));
      }
    }
    QVERIFY(run.app.frmPindaro->isVisible());

    // Listening and captures need no coefficients; WOD mode follows the load.
    QVERIFY(run.Button("optMode(0)")->isEnabled());
    QVERIFY(run.Button("optMode(1)")->isEnabled());
    // Neither of the first two modes is selected in either case; after a failed load no mode
    // button is checked at all.
    for (const char* name : {"optMode(0)", "optMode(1)"}) QVERIFY(!run.Button(name)->isChecked());
    QCOMPARE(run.Button("optMode(2)")->isEnabled(), loaded);
    QCOMPARE(run.Button("optMode(2)")->isChecked(), loaded);

    // Opening and writing depend on the coefficients, while opening captures, listening, help and
    // exit do not.
    for (const char* name : {"cmdOpenFile", "cmdWriteFile"}) QCOMPARE(run.Button(name)->isEnabled(), loaded);
    for (const char* name : {"mnuOpenFile", "mnucommadelim", "mnuTidy", "mnuCoeff"})
      QCOMPARE(run.Action(name)->isEnabled(), loaded);
    for (const char* name : {"mnuOpenTLM", "mnuListen", "mnuExit", "mnuHelp", "mnuAbout"})
      QVERIFY(run.Action(name)->isEnabled());
    QVERIFY(!run.Action("mnuStopListen")->isEnabled());
    for (const char* name : {"File", "Export", "View", "helpmenu"})
      QVERIFY(run.Get<QMenu>(name)->menuAction()->isEnabled());
  }

  void windowControlsAndMenus() {
    Run run(kGoodFile);
    auto* w = qobject_cast<FrmPindaro*>(run.app.frmPindaro.data());
    QCOMPARE(w->windowTitle(), QStringLiteral("Pindaro"));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The client area is checked exactly, since the geometries below are laid out in pixels.
    QCOMPARE(w->centralWidget()->size(), QSize(283, 181));

    // clang-format off
    struct Expected { const char* name; const char* text; const char* toolTip; QRect place; };
    // clang-format on
    const Expected controls[] = {
        {"frameDecode", "Decode Options", "", {8, 16, 161, 105}},
        {"optMode(0)", "Decode Real Time Telem", "", {8, 24, 145, 17}},
        {"optMode(1)", "Extract Telemetry File", "", {8, 48, 145, 17}},
        {"optMode(2)", "Extract WOD File", "Selects Extract WOD File Mode", {8, 72, 145, 17}},
        {"cmdOpenFile", "Open File", "Open WOD Telemetry File", {32, 128, 49, 33}},
        {"cmdWriteFile", "Write File", "Writes Comma Delimited File", {104, 128, 49, 33}},
    };
    // Group boxes carry their caption in "title" and buttons in "text"; testing for the title
    // property picks the right one for each control.
    for (const Expected& c : controls) {
      QWidget* control = run.Get<QWidget>(c.name);
      const QString text = control->property("title").isValid() ? control->property("title").toString()
                                                                : control->property("text").toString();
      QCOMPARE(text, QString::fromUtf8(c.text));
      QCOMPARE(control->toolTip(), QString::fromUtf8(c.toolTip));
      // geometry() is relative to the parent, so the option buttons' rectangles are positions
      // inside frameDecode, not inside the window.
      QCOMPARE(control->geometry(), c.place);
    }
    for (const char* name : {"optMode(0)", "optMode(1)", "optMode(2)"})
      QCOMPARE(run.Get<QWidget>(name)->parentWidget()->objectName(), QStringLiteral("frameDecode"));

    QStringList menus;
    // Flattens the menu bar into "name=text" lines, with items indented by two spaces and
    // separators shown as "-", so one comparison checks order, names and captions together.
    for (QAction* title : w->menuBar()->actions()) {
      menus << title->menu()->objectName() + QLatin1Char('=') + title->text();
      for (QAction* item : title->menu()->actions())
        menus << QStringLiteral("  ") + item->objectName() + QLatin1Char('=') +
                     (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    const QStringList expected = {
        // clang-format off
        QStringLiteral("File=&File"),           QStringLiteral("  mnuOpenTLM=Open &TLM Data File"),
        QStringLiteral("  mnuOpenFile=Open &WOD File"), QStringLiteral("  mnuRecentTitle=Open &Recent"),
        QStringLiteral("  mnuListen=&Listen to TNC..."),
        QStringLiteral("  mnuStopListen=&Stop Listening"), QStringLiteral("  seperator=-"),
        QStringLiteral("  mnuExit=&Exit"),      QStringLiteral("Export=&Export"),
        // clang-format on
        QStringLiteral("  mnucommadelim=&Write Comma Delimited File"),
        QStringLiteral("  mnuTidy=Write &Tidy File..."),
        QStringLiteral("View=&View"),
        QStringLiteral("  mnuCoeff=&Coefficients"),
        QStringLiteral("  mnuDebugScreen=&Debug Screen"),
        QStringLiteral("  mnuTlmData=&Rudak Telemetry Data"),
        QStringLiteral("  mnuReloadLimits=Reload &Limits"),
        QStringLiteral("  mnuHistory=&History"),
        QStringLiteral("  mnuKept=&Kept Files"),
        QStringLiteral("helpmenu=&Help"),
        QStringLiteral("  mnuHelp=&Help"),
        QStringLiteral("  mnuAbout=&About"),
    };
    QCOMPARE(menus, expected);
    // Alt and a letter reach one item of a menu only.
    for (QAction* title : w->menuBar()->actions()) {
      QSet<QChar> keys;
      for (QAction* item : title->menu()->actions()) {
        // The mnemonic is the character after the first '&'. Items with no '&', or with '&' as the
        // last character, are skipped, and separators have empty text, so they are skipped too.
        const qsizetype at = item->text().indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= item->text().size()) continue;
        // Lowercased because Alt+O and Alt+Shift+O reach the same item.
        const QChar key = item->text().at(at + 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(item->text()));
        keys.insert(key);
      }
    }
  }

  // The buttons do what their menu items do: the open asks for a file, the
  // export with nothing loaded says so.
  void buttonsDoWhatTheirMenuItemsDo() {
    Run run(kGoodFile);
    // Cleared so that nothing counts as loaded; the export then reports "No Data Available" rather
    // than writing.
    run.state.loaded.gDataLoaded = false;
    run.Action("mnuOpenFile")->trigger();
    const std::size_t byMenu = run.fake.fileDialog.asked.size();
    QCOMPARE(byMenu, std::size_t(1));
    run.Button("cmdOpenFile")->click();
    // The button must add exactly as many dialog requests as the menu item did: one, giving two in
    // all.
    QCOMPARE(run.fake.fileDialog.asked.size(), 2 * byMenu);
    QCOMPARE(run.fake.fileDialog.asked[1].filter, run.fake.fileDialog.asked[0].filter);

    run.Action("mnucommadelim")->trigger();
    QCOMPARE(run.messages.shown.size(), std::size_t(1));
    QCOMPARE(run.messages.shown[0].title, std::string("No Data Available"));
    run.Button("cmdWriteFile")->click();
    QCOMPARE(run.messages.shown.size(), std::size_t(2));
    // The button's message must match the menu item's message word for word.
    QCOMPARE(run.messages.shown[1].text, run.messages.shown[0].text);
  }

  // "Open Recent": the last ten files opened, newest first, each with its
  // folder; one that is gone is said so and dropped; the list can be cleared.
  void openRecent() {
    // Picking a file already in the list moves it to the front instead of adding a second copy.
    QCOMPARE(WithRecent({QStringLiteral("/a"), QStringLiteral("/b")}, QStringLiteral("/b")),
             (QStringList{QStringLiteral("/b"), QStringLiteral("/a")}));
    QStringList many, newestFirst;
    // Twelve adds overflow the list. newestFirst counts down from /f11 and keeps kRecentFiles
    // names, so the oldest names are the ones dropped.
    for (int i = 0; i < 12; ++i) many = WithRecent(many, QStringLiteral("/f%1").arg(i));
    for (int i = 11; i > 11 - kRecentFiles; --i) newestFirst << QStringLiteral("/f%1").arg(i);
    QCOMPARE(many, newestFirst);
    // Names that repeat are told apart by as much of their folders as it
    // takes; a name alone stays bare.
    QCOMPARE(
        RecentFileTexts({QStringLiteral("/home/op/d/pass1/sample.wod"), QStringLiteral("/home/op/d/pass2/sample.wod"),
                         QStringLiteral("/home/op/d/pass1/orbit.wod"), QStringLiteral("/home/op/e/pass1/sample.wod"),
                         QStringLiteral("/sample.wod")}),
        (QStringList{QStringLiteral("sample.wod (…/d/pass1)"), QStringLiteral("sample.wod (…/pass2)"),
                     QStringLiteral("orbit.wod"), QStringLiteral("sample.wod (…/e/pass1)"),
                     QStringLiteral("sample.wod (/)")}));

    // The recent list lives outside any Run, so it is emptied first to give a known starting
    // point.
    ClearRecentFiles();
    Run run(kGoodFile);
    run.state.loaded.gDataLoaded = false;
    QTemporaryDir dir;
    // The '&' in the name checks that menu text escapes it to "&&" instead of making it a
    // mnemonic.
    const QString capture = dir.filePath(QStringLiteral("pass&1.kiss"));
    const QString wod = dir.filePath(QStringLiteral("orbit.wod"));
    QVERIFY(QFile::copy(QString::fromLatin1(PINDARO_TEST_DATA_DIR) + QStringLiteral("/capture-a.kiss"), capture));
    QVERIFY(QFile::copy(QString::fromLatin1(PINDARO_TEST_DATA_DIR) + QStringLiteral("/orbit-a.wod"), wod));
    OpenHandedFile(run.app, run.windows, capture);
    // Loading finishes asynchronously, so QTRY_VERIFY polls until the data appears.
    QTRY_VERIFY(run.state.loaded.HasTlmData());
    OpenHandedFile(run.app, run.windows, wod);
    QTRY_VERIFY(run.state.loaded.HasWodData());
    QCOMPARE(RecentFiles(), (QStringList{wod, capture}));

    auto* recent = run.Get<QMenu>("mnuRecent");
    // The menu rebuilds its items on aboutToShow; the signal is emitted by hand because the menu
    // is never opened on screen.
    emit recent->aboutToShow();
    QCOMPARE(run.Action("mnuRecentFile(0)")->text(), QStringLiteral("&1 orbit.wod"));
    QCOMPARE(run.Action("mnuRecentFile(1)")->text(), QStringLiteral("&2 pass&&1.kiss"));
    // The tooltip carries the folder, while the caption holds the number and the name only.
    QCOMPARE(run.Action("mnuRecentFile(1)")->toolTip(), dir.path());

    // Picked again, a file opens as a handed one does, and comes first.
    run.Action("mnuRecentFile(1)")->trigger();
    QTRY_VERIFY(run.state.loaded.HasTlmData());
    QCOMPARE(RecentFiles().front(), capture);

    // The list is now capture then wod, so index 1 is the deleted wod file.
    QVERIFY(QFile::remove(wod));
    emit recent->aboutToShow();
    const std::size_t told = run.messages.shown.size();
    run.Action("mnuRecentFile(1)")->trigger();
    QCOMPARE(run.messages.shown.size(), told + 1);
    QVERIFY(run.messages.shown.back().text.find("is no longer there") != std::string::npos);
    // The vanished entry is dropped from the list, leaving only the capture.
    QCOMPARE(RecentFiles(), QStringList{capture});

    AddRecentFile(QStringLiteral("/pass1/sample.wod"));
    AddRecentFile(QStringLiteral("/pass2/sample.wod"));
    emit recent->aboutToShow();
    // The newest entry, /pass2/sample.wod, shares its name with /pass1/sample.wod, so one folder
    // is added to tell them apart.
    QCOMPARE(run.Action("mnuRecentFile(0)")->text(), QStringLiteral("&1 sample.wod (/pass2)"));

    // Rebuilt first so that the clear action reflects the current, non-empty list.
    emit recent->aboutToShow();
    run.Action("mnuClearRecent")->trigger();
    QVERIFY(RecentFiles().isEmpty());
    emit recent->aboutToShow();
    // With an empty list the clear action is disabled.
    QVERIFY(!run.Action("mnuClearRecent")->isEnabled());
  }

  // The keys of every desktop program, in the menus beside their commands;
  // Ctrl+O opens what the mode reads.
  void keysOpenListenWriteHelpAndExit() {
    Run run(kGoodFile);
    run.state.loaded.gDataLoaded = false;
    const auto keys = [&run](const char* action) { return run.Action(action)->shortcut().toString(); };
    QCOMPARE(keys("mnuOpenFile"), QStringLiteral("Ctrl+O"));
    QCOMPARE(keys("mnuOpenTLM"), QStringLiteral("Ctrl+Shift+O"));
    QCOMPARE(keys("mnuListen"), QStringLiteral("Ctrl+L"));
    QCOMPARE(keys("mnucommadelim"), QStringLiteral("Ctrl+E"));
    QCOMPARE(keys("mnuHelp"), QStringLiteral("F1"));
    QCOMPARE(keys("mnuExit"), QStringLiteral("Ctrl+Q"));

    QWidget* main = run.app.frmPindaro;
    main->activateWindow();
    // Key clicks go to the active window, so the test waits for activation before sending
    // shortcuts.
    QVERIFY(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(run.fake.fileDialog.asked.size(), std::size_t(1));
    run.Action("mnuOpenFile")->trigger();  // the same dialog as the menu's
    // The keyboard request and the menu request must use the same file filter.
    QCOMPARE(run.fake.fileDialog.asked[0].filter, run.fake.fileDialog.asked[1].filter);
    // In "Extract Telemetry File", Ctrl+O opens a capture, shown beside its item.
    run.Button("optMode(1)")->click();
    // The Ctrl+O shortcut moves to the capture item in this mode and is taken off the WOD item, so
    // one key never has two owners.
    QCOMPARE(keys("mnuOpenTLM"), QStringLiteral("Ctrl+O"));
    QVERIFY(keys("mnuOpenFile").isEmpty());
    // The fake dialog answers with this path, so the shortcut actually loads a capture.
    run.fake.fileDialog.answers = {QString::fromLatin1(PINDARO_TEST_DATA_DIR) + QStringLiteral("/capture-a.kiss")};
    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
    // Three requests in all: Ctrl+O in WOD mode, the menu item, and Ctrl+O in capture mode.
    QCOMPARE(run.fake.fileDialog.asked.size(), std::size_t(3));
    QTRY_VERIFY(run.state.loaded.HasTlmData());
    // The capture's windows came up; the keys are the main window's.
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QTest::keyClick(main, Qt::Key_F1);
    QCOMPARE(run.fake.help.requests.size(), std::size_t(1));
    QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(run.endCalls, 1);
  }

  // "Extract Telemetry File": the buttons open a capture and write its RUDAK
  // frames, with or without WOD coefficients; the export menu item writes a
  // loaded capture whatever the mode.
  void extractTelemetryFileMode_data() {
    QTest::addColumn<bool>("coefficients");
    QTest::newRow("after a good start-up") << true;
    QTest::newRow("without echocoef.csv") << false;
  }
  void extractTelemetryFileMode() {
    QFETCH(bool, coefficients);
    // The RUDAK line calibrates unit A channel 5, which the written CSV later shows with its
    // description and unit.
    Run run(coefficients ? kGoodFile : nullptr, "A,5,Bus voltage,0,0.5,0,,,,V\r\n");
    // Drops the missing-coefficients message from the second row, so both rows count messages from
    // zero.
    run.messages.shown.clear();
    QVERIFY(run.state.calibration.gRudakACoeff[5].Loaded);
    run.Button("optMode(1)")->click();
    for (const char* name : {"cmdOpenFile", "cmdWriteFile"}) QVERIFY(run.Button(name)->isEnabled());
    QVERIFY(run.Action("mnucommadelim")->isEnabled());
    // The tidy form needs the WOD coefficients, whatever the mode.
    QCOMPARE(run.Action("mnuTidy")->isEnabled(), coefficients);

    // With nothing loaded the write only reports it, and that report is the single message checked
    // below.
    run.Button("cmdWriteFile")->click();  // nothing loaded yet
    QCOMPARE(run.messages.shown.size(), std::size_t(1));
    QCOMPARE(run.messages.shown[0].text, std::string("No Telemetry Data File had been loaded."));

    // A RUDAKA frame with channel 5 at raw 10 and channel 6 uncalibrated.
    const QByteArray frame = QByteArray::fromHex(
        "c000a8989a924040e0a4aa88829682e1"
        "03f000ca9a3b05000a0601f4c0");
    const QString capture = run.Write("pass.kiss", frame);
    run.fake.fileDialog.answers.push_back(capture);
    run.Button("cmdOpenFile")->click();
    testing::WaitForLoad(run.app);
    QVERIFY(run.state.loaded.HasTlmData());
    run.Button("cmdWriteFile")->click();
    // Still one message: the successful write adds no message box.
    QCOMPARE(run.messages.shown.size(), std::size_t(1));
    QFile csv(capture + QStringLiteral(".csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    QVERIFY(text.startsWith("frame,source,time_utc,received_utc,A00 raw,"));
    QVERIFY(text.contains(",A05 Bus voltage (V),A06 raw,"));
    QVERIFY(text.contains("\r\n1,RUDAKA,2001-09-09T01:46:40Z,,,,,,,5,500,"));
    // After a write the dialog's file name becomes the CSV path.
    QCOMPARE(QString::fromStdString(run.app.cdDataFile.fileName), capture + QStringLiteral(".csv"));
    // The main window says where the file went.
    auto* stateLine = run.Get<QLabel>("lblListenState");
    QVERIFY(stateLine->isVisible());
    QCOMPARE(stateLine->text(), QStringLiteral("Wrote ") + capture + QStringLiteral(".csv"));

    // In WOD mode too, a loaded capture is written as its frames.
    if (coefficients) {
      // The old CSV is removed first, so its existence afterwards proves that the WOD-mode export
      // wrote it again.
      QVERIFY(csv.remove());
      run.Button("optMode(2)")->click();
      run.Action("mnucommadelim")->trigger();
      QVERIFY(QFile::exists(capture + QStringLiteral(".csv")));
      // That export also adds no message.
      QCOMPARE(run.messages.shown.size(), std::size_t(1));
    } else {
      // Listening takes no export: back in its mode the buttons say so.
      run.Button("optMode(0)")->click();
      // Without coefficients, returning to listening mode leaves nothing that enables the export
      // controls.
      QVERIFY(!run.Button("cmdWriteFile")->isEnabled());
      QVERIFY(!run.Action("mnucommadelim")->isEnabled());
    }
  }

  // limits.csv is read at start-up and again on "Reload Limits"; a faulty
  // one is reported and leaves no limits at all.
  void reloadLimits() {
    Run run(kGoodFile);
    QVERIFY(run.messages.shown.empty());
    // No limits.csv exists, and start-up reports nothing.
    QVERIFY(run.state.calibration.gLimits.empty());
    // Counts limitsChanged once per reload, including reloads that fail or find no file.
    QSignalSpy changed(&run.app.dataEvents, &DataEvents::limitsChanged);
    // A header line, then WOD channel 28 with only RedHigh given; the empty fields are accepted.
    run.Write("limits.csv", "Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh\r\nWOD,28,,,,5\r\n");
    run.Action("mnuReloadLimits")->trigger();
    QCOMPARE(changed.size(), 1);
    const ChannelLimits* limits = run.state.calibration.gLimits.Find(LimitSource::Wod, 28);
    QVERIFY(limits && limits->redHigh == 5.0);
    QVERIFY(run.messages.shown.empty());

    const QString path = run.Write("limits.csv", "WOD,28,x,,,\r\n");
    run.Action("mnuReloadLimits")->trigger();
    QCOMPARE(changed.size(), 2);
    // A bad file clears the limits loaded earlier instead of keeping the old set.
    QVERIFY(run.state.calibration.gLimits.empty());
    QCOMPARE(run.messages.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(run.messages.shown[0].text),
             path + QStringLiteral(
                        ", line 1: RedLow \"x\" is not a number.\n\nUntil it is mended, Pindaro shows no limits."));
    QCOMPARE(run.messages.shown[0].title, std::string("Limits File Error"));

    // A reload that finds no file says so, where the start-up stays quiet.
    QVERIFY(QFile::remove(path));
    run.Action("mnuReloadLimits")->trigger();
    QCOMPARE(changed.size(), 3);
    QVERIFY(run.state.calibration.gLimits.empty());
    QCOMPARE(run.messages.shown.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(run.messages.shown[1].text),
             QStringLiteral("There is no limits.csv in ") + run.dir.path() +
                 QStringLiteral(".\n\nPindaro shows no limits."));
  }

  // rudakcoef.csv is optional; a bad one is reported after echocoef.csv's
  // message and leaves every channel raw.
  void rudakCalibrationAtStartup() {
    // The comment line and the Unit,Channel header are skipped, and unit B channel 30 takes its
    // description from the third field.
    Run good(kGoodFile, "# comment\nUnit,Channel\nB,30,LAN volts,,,,,2,,V\n");
    QVERIFY(good.messages.shown.empty());
    QVERIFY(good.state.calibration.gRudakBCoeff[30].Loaded);
    QCOMPARE(good.state.calibration.gRudakBCoeff[30].Description, std::string("LAN volts"));

    Run bad(nullptr, "A,5,Bus,0,1,0,0,0,0,V\nC,1,Oops\n");
    // With no echocoef.csv, the coefficient error comes first and the RUDAK error second.
    QCOMPARE(bad.messages.shown.size(), std::size_t(2));
    QCOMPARE(bad.messages.shown[0].title, std::string(kCoeffErrorTitle));
    QCOMPARE(bad.messages.shown[1].title, std::string("Rudak Coefficient File Read Error"));
    QVERIFY(bad.messages.shown[1].text.starts_with(
        (bad.dir.path() + QStringLiteral("/rudakcoef.csv: line 2:")).toStdString()));
    // Both messages appear before the main window is shown.
    QCOMPARE(bad.messages.mainVisible, (std::vector<bool>{false, false}));
    // Channel A5, from the valid first line, is not kept: one bad line leaves every RUDAK channel
    // uncalibrated.
    QVERIFY(!bad.state.calibration.gRudakACoeff[5].Loaded);
  }

  void aboutTwiceShowsOneBox() {
    Run run(kGoodFile);
    run.Action("mnuAbout")->trigger();
    QPointer<FrmAbout> first = run.windows.frmAbout;
    run.Action("mnuAbout")->trigger();
    // The QPointer still refers to the first box, so the second trigger reused it.
    QCOMPARE(run.windows.frmAbout, first);
    QCOMPARE(TopLevelsNamed(QStringLiteral("frmAbout")), 1);

    FrmAbout* about = run.windows.frmAbout;
    QCOMPARE(about->windowTitle(), QStringLiteral("About Pindaro"));
    QCOMPARE(about->centralWidget()->size(), QSize(304, 218));
    QVERIFY(!(about->windowFlags() & (Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint)));
    QCOMPARE(about->findChild<QLabel*>(QStringLiteral("lblVer"))->text(), QStringLiteral("Version " PINDARO_VERSION));
    // Only the YYYY-MM-DD form of the build date is checked, since the value changes with each
    // build.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"))
                .match(about->findChild<QLabel*>(QStringLiteral("lblDate"))->text())
                .hasMatch());
    for (const char* name : {"Label1", "lblby", "blbName", "lblDonation"})
      QVERIFY(!about->findChild<QLabel*>(QString::fromLatin1(name))->text().isEmpty());

    // Its Exit discards it; the next About makes a new one.
    about->findChild<QAction*>(QStringLiteral("Exit"))->trigger();
    DeletePending();
    QVERIFY(run.windows.frmAbout.isNull());
    run.Action("mnuAbout")->trigger();
    QVERIFY(run.windows.frmAbout && run.windows.frmAbout->isVisible());
  }

  // Every window shows the program's icon; the Echo TLM panel has its own.
  void everyWindowCarriesTheProgramIcon() {
    InstallProgramIcon();
    // Must be read after InstallProgramIcon, which makes it the application-wide icon.
    const QIcon program = QApplication::windowIcon();
    QVERIFY(!program.isNull());
    QVERIFY(!ProgramIcon(IconKind::EchoPanel).isNull());
    Run run(kGoodFile);
    run.Action("mnuAbout")->trigger();
    // Opens the About box and the coefficient view, so both exist for the icon check.
    run.Action("mnuCoeff")->trigger();
    for (QWidget* w :
         {static_cast<QWidget*>(run.app.frmPindaro.data()), static_cast<QWidget*>(run.windows.frmAbout.data()),
          static_cast<QWidget*>(run.windows.calibration.frmCoeffView.data())})
      QCOMPARE(w->windowIcon().cacheKey(), program.cacheKey());
    // Built directly on the stack, without a loaded capture, just to read its icon.
    FrmTLM panel(run.app, run.windows.wod);
    QVERIFY(!panel.windowIcon().isNull());
    // The panel's icon is present but is not the program's.
    QVERIFY(panel.windowIcon().cacheKey() != program.cacheKey());
  }

  void buildDate_data() {
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("shown");
    // The input takes the form of the standard __DATE__ macro, month name then day then year; a
    // single-digit day is padded with a blank and comes out zero-padded.
    QTest::newRow("two-digit day") << QStringLiteral("Dec 12 2026") << QStringLiteral("2026-12-12");
    QTest::newRow("blank-padded day") << QStringLiteral("Jan  1 2027") << QStringLiteral("2027-01-01");
    QTest::newRow("September") << QStringLiteral("Sep 30 2026") << QStringLiteral("2026-09-30");
  }
  void buildDate() {
    QFETCH(QString, compiler);
    QFETCH(QString, shown);
    QCOMPARE(BuildDateText(compiler.toLatin1().constData()), shown);
  }

  void coefficientsEntryShowsTheListing() {
    Run run(kGoodFile);
    run.Action("mnuCoeff")->trigger();
    QVERIFY(run.windows.calibration.frmCoeffView && run.windows.calibration.frmCoeffView->isVisible());
    run.Action("mnuCoeff")->trigger();
    // A second trigger shows the existing listing instead of opening another.
    QCOMPARE(TopLevelsNamed(QStringLiteral("frmCoeffView")), 1);
  }

  void helpOpensTheHelpFileAtItsContents() {
    // Help works even when the coefficients are missing.
    Run run(nullptr);  // help works in the reduced state too
    run.Action("mnuHelp")->trigger();
    QCOMPARE(run.fake.help.requests.size(), std::size_t(1));
    QCOMPARE(run.fake.help.requests[0].first, run.dir.path() + QStringLiteral("/Pindaro.hlp"));
    // The second value of the pair is what the help call is given along with the file, fixed at 3
    // for this command.
    QCOMPARE(run.fake.help.requests[0].second, 3);
  }

  // Exit and the close box end the program at once; other windows are left
  // to the program's end, not closed one by one.
  void exitAndCloseBoxEndTheProgram() {
    Run run(kGoodFile);
    run.Action("mnuAbout")->trigger();
    run.Action("mnuExit")->trigger();
    QCOMPARE(run.endCalls, 1);
    // The close box takes the same path as Exit and ends the program again.
    run.app.frmPindaro->close();
    QCOMPARE(run.endCalls, 2);
    DeletePending();
    // After the deferred deletes are flushed the About box is still shown, so ending is left to
    // endProgram rather than closing each window.
    QVERIFY(run.windows.frmAbout && run.windows.frmAbout->isVisible());
  }
};

PINDARO_GUI_TEST(MainWindowTest)
#include "main_window_test.moc"
