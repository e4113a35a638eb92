// The WOD Data File window and the WOD commands of the main window, driven
// offscreen with scripted dialogs.
#include <qpa/qwindowsysteminterface.h>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QMetaObject>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program_windows.h"
#include "core/text.h"
#include "gui_test_registry.h"
#include "test_support.h"
#include "ui/app_context.h"
#include "ui/system_dates.h"
#include "wod/echo_panel.h"
#include "wod/gui/frm_tlm.h"
#include "wod/gui/frm_wod_file.h"
#include "wod/gui/wod_commands.h"

namespace pindaro {
namespace {

// 86400 seconds is one day and 3600 one hour, so the start lies one day, one hour and ten seconds
// after the Unix epoch; endShowsTheLastRecordTime and scrollBarMovesToItsPosition add whole
// minutes to it to predict each record's time.
constexpr std::int32_t kStartSeconds = 86400 + 3600 + 10;  // 1/2/1970 1:00:10

// A WOD file: start 1/2/1970 1:00:10, interval 60, the given channel ids, and
// `records` records whose raw count at position p of record k is raw(k, p).
QString WriteWod(const QTemporaryDir& dir, const QString& name, const std::vector<std::uint8_t>& ids, int records,
                 const std::function<int(int, int)>& raw) {
  // Builds the header byte by byte: four bytes of start seconds, lowest byte first, then four
  // fixed bytes, the interval, a byte that must stay zero (the "byte 10 set" row below writes 1
  // there and expects a read error), the channel count and one byte per channel id.
  QByteArray bytes;
  for (int i = 0; i < 4; ++i) bytes.append(static_cast<char>((kStartSeconds >> (8 * i)) & 0xFF));
  bytes.append("\x11\x22\x33\x44", 4);
  bytes.append(static_cast<char>(60));
  bytes.append('\0');
  // The count is a single byte, so the helper can describe up to 255 channels.
  bytes.append(static_cast<char>(ids.size()));
  for (std::uint8_t id : ids) bytes.append(static_cast<char>(id));
  for (int k = 0; k < records; ++k) {
    // Positions run from 1, not 0, so with Counting the first record reads 1, 2, 3 and record 99
    // of a three-channel file reads 991, 992, 993.
    for (int p = 1; p <= static_cast<int>(ids.size()); ++p) {
      const int v = raw(k, p);
      // Each raw count takes two bytes, low byte first; only the low 16 bits survive, which is why
      // the large-file lambdas mask with 0xFFFF.
      bytes.append(static_cast<char>(v & 0xFF));
      bytes.append(static_cast<char>((v >> 8) & 0xFF));
    }
  }
  // The file lives in the test's temporary directory, so it is removed with that directory when
  // the test object goes.
  const QString path = dir.filePath(name);
  QFile f(path);
  // A short write counts as a failure too, and qFatal stops the whole run rather than letting
  // tests read a half-written file.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write the WOD file");
  return path;
}

// Position p of record k reads k * 10 + p: every record and channel differs.
int Counting(int k, int p) { return k * 10 + p; }

// Members are built in declaration order, so state and fake exist before app binds to them, and
// windows is built from the finished app.
struct Harness {
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};

  Harness() {
    // Gives the open command a known folder to offer; loadShowsHeaderAndFirstRecord checks it
    // comes back as the dialog's initial directory.
    app.programDir = QStringLiteral("/program/dir");
    // Row r reads the raw count itself, in units of its own.
    for (int r = 0; r < Calibration::kCoeffRows; ++r) {
      // Every row gets CoefB 1, the description "Chan r" and the units "ur", so an expected panel
      // line is just Expected("Chan r", raw count, "ur"): after Fwd, channel 1 of hundred.wod
      // reads 1 * 10 + 2 = 12.
      CoeffRecord& row = state.calibration.gCoeff[static_cast<std::size_t>(r)];
      row.Description = "Chan " + std::to_string(r);
      row.CoefB = 1;
      row.Units = "u" + std::to_string(r);
    }
    state.calibration.gCoeffLoaded = true;
  }
  // Deletes the WOD window and the Echo TLM panel through their guarded pointers; a window already
  // closed and deleted gives a null pointer, and deleting null does nothing, so tests may leave
  // either one open or gone.
  ~Harness() {
    delete windows.wod.frmWODFile.data();
    delete windows.wod.frmTLM.data();
  }

  // The fake dialog hands back the queued answer, an empty string acting as Cancel; waiting for
  // the load means every check after Open sees its outcome, success or error message.
  void Open(const QString& path) {
    fake.fileDialog.answers.push_back(path);
    OpenWodFile(app, windows.wod);
    testing::WaitForLoad(app);
  }
  // Null when no WOD window exists; Text, Pos, Click, Scroll and ViewBox dereference it, so they
  // are only for tests where the window is there.
  FrmWODFile* wod() const { return windows.wod.frmWODFile.data(); }
  QString Text(const char* label) const { return wod()->Label(label)->text(); }
  QString Pos() const { return Text("lblPos"); }
  // click() runs the button's handler at once, so the position can be checked on the next line.
  void Click(const char* button) const { wod()->findChild<QPushButton*>(QString::fromUtf8(button))->click(); }
  QScrollBar* Scroll() const { return wod()->findChild<QScrollBar*>(QStringLiteral("hscroll")); }
  QCheckBox* ViewBox() const { return wod()->findChild<QCheckBox*>(QStringLiteral("chkViewRudakA")); }
  // Needs the panel to exist; moves create it, so call this only after a load with records or a
  // move.
  QString PanelLine(int i) const { return windows.wod.frmTLM->Line(i)->text(); }
};

// Builds the expected line with the same formatting function the panel uses, so the tests compare
// values, descriptions and units rather than the layout of the text.
QString Expected(std::string_view description, double v, std::string_view units) {
  return QString::fromStdString(EchoChannelLine(description, v, units));
}

class WodWindowTest : public QObject {
  Q_OBJECT

 private:
  // Shared by every test function; files written here stay until the test object is destroyed, so
  // names are reused only when the content may be rewritten.
  QTemporaryDir dir_;
  QString hundred_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // Written once and reused: three channels, 100 records, record k position p reading k * 10 +
    // p.
    hundred_ = WriteWod(dir_, QStringLiteral("hundred.wod"), {0, 1, 2}, 100, Counting);
  }

  // Built directly, with no load, to check the window's initial look and state.
  void controlsAsDesigned() {
    Harness h;
    FrmWODFile w(h.app, h.windows.wod);
    QCOMPARE(w.objectName(), QStringLiteral("frmWODFile"));
    QCOMPARE(w.windowTitle(), QStringLiteral("WOD Data File"));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.centralWidget()->size(), QSize(355, 359));
    QCOMPARE(w.Label("lblPos")->text(), QStringLiteral("-"));
    QCOMPARE(w.Label("lblCollInt")->text(), QStringLiteral("Collection  Interval:"));
    QCOMPARE(w.Label("lblEstRecords")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    QCOMPARE(w.Label("lblStartTime")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(w.Label("lblTime")->toolTip(), QStringLiteral("WOD Time of Current Record"));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("cmdZero"))->text(), QStringLiteral("|<"));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("cmdEnd"))->toolTip(), QStringLiteral("End of Records"));
    QScrollBar* s = w.findChild<QScrollBar*>(QStringLiteral("hscroll"));
    // Before any load the scroll bar has this fixed range; scrollBarMovesToItsPosition relies on
    // it for a freshly made window.
    QCOMPARE(s->maximum(), 32767);
    QCOMPARE(s->pageStep(), 5);
    for (const char* name : {"chkViewRudakB", "chkViewRudakACanLan", "chkViewRudakBCanLan"})
      QVERIFY(!w.findChild<QCheckBox*>(QString::fromUtf8(name))->isEnabled());
    QCOMPARE(w.findChild<QAction*>(QStringLiteral("View"))->text(), QStringLiteral("&View Graph"));
  }

  void loadShowsHeaderAndFirstRecord() {
    Harness h;
    // Preset so a window that copied the shared index instead of going to the first record would
    // show 43, not 1.
    h.state.cursor.gCurrentRecord = 42;  // a load does not reset it; the window's activation does
    h.Open(hundred_);
    QVERIFY(h.wod() && h.wod()->isVisible());
    QCOMPARE(h.Text("lblCollInterval"), QStringLiteral("60"));
    QCOMPARE(h.Text("lblNumChan"), QStringLiteral("3"));
    QCOMPARE(h.Text("lblStart"), QStringLiteral("1/2/1970 1:00:10"));
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("100"));
    QCOMPARE(h.Pos(), QStringLiteral("1"));
    QCOMPARE(h.state.cursor.gCurrentRecord, 0);
    // Formatted with the program's own date routine, so the check holds whatever order the system
    // writes dates in; the next line pins the time part.
    QCOMPARE(h.Text("lblTime"), SystemGeneralDateText(UnixToDate(kStartSeconds)));
    QVERIFY(h.Text("lblTime").contains(QStringLiteral("1:00:10")));
    // The last dialog request records how the open command asked: a filter in
    // "description|pattern" form, the program folder to start in, and Cancel reported as an error.
    const FileDialogSettings& asked = h.fake.fileDialog.asked.back();
    QCOMPARE(asked.filter, std::string("All Files (*.*)|*.*"));
    QCOMPARE(asked.initialDirectory, std::string("/program/dir"));
    QVERIFY(asked.cancelError);
    QVERIFY(h.fake.messages.shown.empty());
  }

  // A large file is read while the windows' own events run: an event posted
  // once the open has returned runs before the records reach the store, a
  // second open meanwhile is refused, and the load ends as a load always has.
  void theWindowsRunWhileALargeFileIsRead() {
    Harness h;
    // 100 channels of 10000 records is about two million bytes, large enough that the read cannot
    // finish before the event loop runs.
    const int records = 10000;
    const QString large = WriteWod(dir_, QStringLiteral("large.wod"), std::vector<std::uint8_t>(100, 7), records,
                                   [](int k, int p) { return (k + p) & 0xFFFF; });
    std::vector<std::string> order;
    QObject::connect(&h.app.dataEvents, &DataEvents::replaced, [&order] { order.emplace_back("stored"); });
    h.fake.fileDialog.answers.push_back(large);
    OpenWodFile(h.app, h.windows.wod);
    // Recorded right after OpenWodFile returns; the queued event posted next can only run once
    // control reaches the event loop.
    order.emplace_back("opened");
    QObject context;
    QMetaObject::invokeMethod(&context, [&order] { order.emplace_back("event"); }, Qt::QueuedConnection);
    // A second open while the first is still reading; it must be refused before any dialog is
    // asked, which the count of one dialog request below confirms.
    h.fake.fileDialog.answers.push_back(hundred_);
    OpenWodFile(h.app, h.windows.wod);
    testing::WaitForLoad(h.app);

    // "event" before "stored" proves the records reached the store only after the event loop had
    // run.
    QCOMPARE(order, (std::vector<std::string>{"opened", "event", "stored"}));
    QCOMPARE(h.fake.fileDialog.asked.size(), std::size_t{1});
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.fake.messages.shown[0].text,
             std::string("A WOD file is still being read. Try again when its records are ready for viewing."));
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), large);
    QCOMPARE(h.state.loaded.gRecordCount(), records);
    QVERIFY(h.wod() && h.wod()->isVisible());
    QCOMPARE(h.Text("lblNumChan"), QStringLiteral("100"));
    QCOMPARE(h.Text("lblReadCount"), QString::number(records));
    QCOMPARE(h.Pos(), QStringLiteral("1"));
  }

  // The program ends while a file is read: the end waits for the read, and
  // nothing of the load reaches the windows or the store afterwards.
  void theProgramEndsDuringALoad() {
    const QString large = WriteWod(dir_, QStringLiteral("ending.wod"), std::vector<std::uint8_t>(100, 7), 10000,
                                   [](int k, int p) { return (k + p) & 0xFFFF; });
    {
      Harness h;
      h.fake.fileDialog.answers.push_back(large);
      OpenWodFile(h.app, h.windows.wod);
      QVERIFY(h.app.busy.Loading());
      h.app.RequestEnd();
    }
    // Flushes anything the load posted after the harness was gone; the test passes when nothing it
    // delivers touches the destroyed windows or store.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  void moves_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("positions");
    // Turns each brace list of C strings into a QStringList so a row can give clicks and positions
    // side by side.
    const auto list = [](std::initializer_list<const char*> items) {
      QStringList out;
      for (const char* i : items) out << QString::fromLatin1(i);
      return out;
    };
    const auto row = [&](const char* tag, std::initializer_list<const char*> clicks,
                         std::initializer_list<const char*> positions) {
      QTest::newRow(tag) << list(clicks) << list(positions);
    };
    row("end, then forward stays", {"cmdEnd", "cmdFwd", "cmdFwd10"}, {"100", "100", "100"});
    // End gives 100, five Rev steps give 95, and Fwd10 would give 105, so it stops at the last
    // record, 100.
    row("fwd10 from 95", {"cmdEnd", "cmdRev", "cmdRev", "cmdRev", "cmdRev", "cmdRev", "cmdFwd10"},
        {"100", "99", "98", "97", "96", "95", "100"});
    // From 5, Rev10 would give -5 and stops at the first record, 1.
    row("rev10 from 5", {"cmdFwd", "cmdFwd", "cmdFwd", "cmdFwd", "cmdRev10"}, {"2", "3", "4", "5", "1"});
    // Rev at the first record stays at 1; Fwd10 twice gives 11 and 21, then Rev10 gives 11, 1, and
    // 1 again.
    row("back past the start", {"cmdRev", "cmdFwd10", "cmdFwd10", "cmdRev10", "cmdRev10", "cmdRev10"},
        {"1", "11", "21", "11", "1", "1"});
    row("zero from anywhere", {"cmdFwd10", "cmdZero"}, {"11", "1"});
  }
  void moves() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, positions);
    Harness h;
    h.Open(hundred_);
    // After each click the label, the zero-based shared index plus one, and the scroll value must
    // agree, and the scroll range must be 0 to 99 for a hundred records.
    for (qsizetype i = 0; i < clicks.size(); ++i) {
      h.Click(clicks[i].toUtf8().constData());
      QCOMPARE(h.Pos(), positions[i]);
      QCOMPARE(h.state.cursor.gCurrentRecord + 1, positions[i].toInt());
      QCOMPARE(h.Scroll()->value(), h.state.cursor.gCurrentRecord);
      QCOMPARE(h.Scroll()->maximum(), 99);
    }
  }

  void endShowsTheLastRecordTime() {
    Harness h;
    h.Open(hundred_);
    h.Click("cmdEnd");
    // 99 intervals of 60 seconds is 1 hour 39 minutes, so 1:00:10 becomes 2:39:10.
    QCOMPARE(h.Text("lblTime"), SystemGeneralDateText(UnixToDate(kStartSeconds + 99 * 60)));
    QVERIFY(h.Text("lblTime").contains(QStringLiteral("2:39:10")));
  }

  // Before the window has shown a record, the buttons start from the "-" rule,
  // not from the shared index.
  void firstMoveFromDash_data() {
    // From "-", every button but Fwd10 and End lands on record 1; Fwd10 lands on 11 and End on the
    // last, never on a place counted from the shared index of 50.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("position");
    QTest::newRow("zero") << QStringLiteral("cmdZero") << QStringLiteral("1");
    QTest::newRow("rev10") << QStringLiteral("cmdRev10") << QStringLiteral("1");
    QTest::newRow("rev") << QStringLiteral("cmdRev") << QStringLiteral("1");
    QTest::newRow("fwd") << QStringLiteral("cmdFwd") << QStringLiteral("1");
    QTest::newRow("fwd10") << QStringLiteral("cmdFwd10") << QStringLiteral("11");
    QTest::newRow("end") << QStringLiteral("cmdEnd") << QStringLiteral("100");
  }
  void firstMoveFromDash() {
    QFETCH(QString, button);
    QFETCH(QString, position);
    Harness h;
    h.Open(hundred_);
    // Deleting clears the guarded pointer; the fresh window has not shown a record yet, so it
    // shows "-".
    delete h.windows.wod.frmWODFile.data();
    h.state.cursor.gCurrentRecord = 50;
    h.windows.wod.frmWODFile = new FrmWODFile(h.app, h.windows.wod);
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    h.Click(button.toUtf8().constData());
    QCOMPARE(h.Pos(), position);
  }

  // From "-" Fwd10 would land on 11, but a four-record file stops it at the last record, 4.
  void fwd10FromDashInAShortFile() {
    Harness h;
    h.Open(WriteWod(dir_, QStringLiteral("four.wod"), {0}, 4, Counting));
    delete h.windows.wod.frmWODFile.data();
    h.windows.wod.frmWODFile = new FrmWODFile(h.app, h.windows.wod);
    h.Click("cmdFwd10");
    QCOMPARE(h.Pos(), QStringLiteral("4"));
  }

  // A window-activation event, sent synchronously, returns the window to the first record and the
  // shared index to 0.
  void activationGoesBackToTheFirstRecord() {
    Harness h;
    h.Open(hundred_);
    h.Click("cmdFwd10");
    QCOMPARE(h.Pos(), QStringLiteral("11"));
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(h.wod(), &activate);
    QCOMPARE(h.Pos(), QStringLiteral("1"));
    QCOMPARE(h.state.cursor.gCurrentRecord, 0);
  }

  // Another program taking the focus is what the platform reports as "no
  // window of this program is active"; coming back from there keeps the place.
  void activationFromAnotherProgramKeepsThePlace() {
    Harness h;
    // Stands for another window of this program; activation coming from it counts as a switch
    // within the program.
    QWidget main;
    main.show();
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    h.Open(hundred_);
    QVERIFY(QTest::qWaitForWindowActive(h.wod()));
    h.Click("cmdFwd10");
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    h.wod()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.wod()));
    QCOMPARE(h.Pos(), QStringLiteral("1"));  // a switch between the program's windows

    h.Click("cmdFwd10");
    // Tells Qt that no window is active, as when another program takes the focus; the flush
    // delivers it now, and the QTRY waits until Qt agrees.
    QWindowSystemInterface::handleWindowActivated(nullptr, Qt::ActiveWindowFocusReason);
    QWindowSystemInterface::flushWindowSystemEvents();
    QTRY_VERIFY(QGuiApplication::focusWindow() == nullptr);
    h.wod()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.wod()));
    // Coming back from no active window keeps record 11 instead of resetting.
    QCOMPARE(h.Pos(), QStringLiteral("11"));
  }

  // Closing the Echo TLM panel with its "Close" discards it, and the window
  // manager hands the activation to the WOD window: a switch within the
  // program, so the WOD window goes back to the first record.
  void activationAfterThePanelClosesGoesBackToTheFirstRecord() {
    Harness h;
    h.Open(hundred_);
    QVERIFY(QTest::qWaitForWindowActive(h.wod()));
    // Checking the box shows the panel, giving a second window of the program to activate.
    h.ViewBox()->setChecked(true);
    QVERIFY(h.windows.wod.frmTLM);
    h.windows.wod.frmTLM->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.windows.wod.frmTLM));
    // A programmatic click does not change the active window, so the panel stays active and the
    // position 11 holds.
    h.Click("cmdFwd10");
    h.windows.wod.frmTLM->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.windows.wod.frmTLM));
    QCOMPARE(h.Pos(), QStringLiteral("11"));

    h.windows.wod.frmTLM->findChild<QPushButton*>(QStringLiteral("cmdTLMClose"))->click();
    // The panel is deleted later through the event loop, so QTRY waits until the guarded pointer
    // clears.
    QTRY_VERIFY(h.windows.wod.frmTLM.isNull());
    h.wod()->activateWindow();  // what the window manager does next
    QVERIFY(QTest::qWaitForWindowActive(h.wod()));
    QCOMPARE(h.Pos(), QStringLiteral("1"));
  }

  void scrollBarMovesToItsPosition() {
    Harness h;
    h.Open(hundred_);
    QScrollBar* s = h.Scroll();
    // Setting the maximum lands on the last record; the range checks follow to show it is 0 to 99.
    s->setValue(s->maximum());
    QCOMPARE(h.Pos(), QStringLiteral("100"));
    QCOMPARE(s->minimum(), 0);
    QCOMPARE(s->maximum(), 99);
    s->setValue(10);
    // A page step adds 5: value 10 becomes 15, shown as record 16, 15 intervals after the start.
    s->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(h.Pos(), QStringLiteral("16"));
    QCOMPARE(h.Text("lblTime"), SystemGeneralDateText(UnixToDate(kStartSeconds + 15 * 60)));

    // A fresh window keeps its initial range until the first change.
    delete h.windows.wod.frmWODFile.data();
    h.windows.wod.frmWODFile = new FrmWODFile(h.app, h.windows.wod);
    // The fresh window still has the range 0 to 32767, so this value is accepted and maps to the
    // last record, after which the range narrows to 99.
    h.Scroll()->setValue(32767);
    QCOMPARE(h.Scroll()->maximum(), 99);
    QCOMPARE(h.Pos(), QStringLiteral("100"));
  }

  void buttonMovesKeepTheRangeOfALargerFile() {
    Harness h;
    h.Open(WriteWod(dir_, QStringLiteral("twenty.wod"), {0, 1, 2}, 20, Counting));
    h.Click("cmdEnd");
    // End on a twenty-record file narrows the range to 0 to 19.
    QCOMPARE(h.Scroll()->maximum(), 19);
    h.Click("cmdZero");
    // The load's first-record move leaves the scroll position at 0, unchanged.
    h.Open(hundred_);
    // The range is still 0 to 19 from the earlier file; End must widen it to 99 and put the value
    // there.
    h.Click("cmdEnd");
    QCOMPARE(h.Pos(), QStringLiteral("100"));
    QCOMPARE(h.Scroll()->maximum(), 99);
    QCOMPARE(h.Scroll()->value(), 99);
  }

  void telemetryViewShowsAndHidesThePanel() {
    Harness h;
    h.Open(hundred_);
    h.Click("cmdFwd");
    // Moves create and fill the panel even while the box is unchecked.
    QVERIFY(h.windows.wod.frmTLM);  // filled at every move, hidden
    QVERIFY(!h.windows.wod.frmTLM->isVisible());
    QCOMPARE(h.PanelLine(1), Expected("Chan 1", 12, "u1"));  // record 1, position 2

    h.ViewBox()->click();
    QVERIFY(h.windows.wod.frmTLM->isVisible());
    h.ViewBox()->click();
    QVERIFY(!h.windows.wod.frmTLM->isVisible());
    // The program setting the box runs the same handling.
    h.ViewBox()->setChecked(true);
    QVERIFY(h.windows.wod.frmTLM->isVisible());
    h.ViewBox()->setChecked(false);
    QVERIFY(!h.windows.wod.frmTLM->isVisible());

    h.Click("cmdEnd");
    // End shows record 99: channel 0 reads 99 * 10 + 1 = 991 and channel 2 reads 993.
    QCOMPARE(h.PanelLine(0), Expected("Chan 0", 991, "u0"));
    QCOMPARE(h.PanelLine(2), Expected("Chan 2", 993, "u2"));
    QCOMPARE(h.PanelLine(3), QStringLiteral("---"));
  }

  void closingThePanelKeepsTheBoxChecked() {
    Harness h;
    h.Open(hundred_);
    h.ViewBox()->setChecked(true);
    QPointer<FrmTLM> first = h.windows.wod.frmTLM;
    first->findChild<QPushButton*>(QStringLiteral("cmdTLMClose"))->click();
    // The guarded pointer clears at once while the panel object lives until deferred deletion,
    // which the flush on the next lines runs.
    QVERIFY(!h.windows.wod.frmTLM);
    QVERIFY(h.ViewBox()->isChecked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    // The next move builds a new panel, hidden, and fills it.
    h.Click("cmdFwd");
    QVERIFY(h.windows.wod.frmTLM && !h.windows.wod.frmTLM->isVisible());
    // Record 1 position 1 reads 1 * 10 + 1 = 11.
    QCOMPARE(h.PanelLine(0), Expected("Chan 0", 11, "u0"));
  }

  void labelsBeyondTheNewChannelCountKeepOlderText() {
    Harness h;
    h.Open(WriteWod(dir_, QStringLiteral("ten.wod"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5, Counting));
    // Record 0 position 10 of the ten-channel file reads 10.
    const QString older = h.PanelLine(9);
    QCOMPARE(older, Expected("Chan 9", 10, "u9"));
    h.Open(WriteWod(dir_, QStringLiteral("three.wod"), {0, 1, 2}, 5, [](int, int) { return 500; }));
    QCOMPARE(h.PanelLine(2), Expected("Chan 2", 500, "u2"));
    QCOMPARE(h.PanelLine(9), older);
  }

  void fileWithoutRecordsShowsNone() {
    Harness h;
    h.Open(WriteWod(dir_, QStringLiteral("empty.wod"), {0, 1, 2}, 0, Counting));
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.state.loaded.gRecordCount(), 0);
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("0"));
    // With no records every button leaves "-", and so does the scroll bar below.
    for (const char* b : {"cmdZero", "cmdRev10", "cmdRev", "cmdFwd", "cmdFwd10", "cmdEnd"}) {
      h.Click(b);
      QCOMPARE(h.Pos(), QStringLiteral("-"));
    }
    h.Scroll()->setValue(7);
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QVERIFY(!h.windows.wod.frmTLM);
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Time Value"));
    // The export of such a file leaves the write counter as it was.
    h.wod()->Label("lblWriteCount")->setText(QStringLiteral("earlier"));
    WriteWodCsvCommand(h.app, h.windows.wod);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.Text("lblWriteCount"), QStringLiteral("earlier"));
  }

  void fileWithoutRecordsAfterOneWithRecords() {
    Harness h;
    h.Open(hundred_);
    h.Click("cmdFwd10");
    h.Open(WriteWod(dir_, QStringLiteral("empty.wod"), {0}, 0, Counting));
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Time Value"));
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("0"));
  }

  void openErrorLeavesEverythingAsItWas_data() {
    QTest::addColumn<QByteArray>("content");
    // The first row is shorter than a header, the second has a channel count of 0, the third sets
    // the byte that must be zero, and the fourth promises five channel ids but gives one.
    QTest::newRow("header cut short") << QByteArray("\x01\x02\x03", 3);
    QTest::newRow("no channels") << QByteArray("\0\0\0\0\0\0\0\0\x3c\0\0", 11);
    QTest::newRow("byte 10 set") << QByteArray("\0\0\0\0\0\0\0\0\x2c\x01\x03", 11);
    QTest::newRow("channel list cut short") << QByteArray("\0\0\0\0\0\0\0\0\x3c\0\x05\x01", 12);
  }
  void openErrorLeavesEverythingAsItWas() {
    QFETCH(QByteArray, content);
    Harness h;
    h.Open(hundred_);
    h.Click("cmdFwd10");
    const QString bad = dir_.filePath(QStringLiteral("bad.wod"));
    {
      QFile f(bad);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    QStringList before;
    for (const char* l : {"lblCollInterval", "lblNumChan", "lblStart", "lblReadCount", "lblPos", "lblTime"})
      before << h.Text(l);
    h.Open(bad);
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.fake.messages.shown[0].title, std::string("WOD File Read Error"));
    QCOMPARE(h.state.loaded.gRecordCount(), 100);
    QCOMPARE(h.state.loaded.gNumChannels, 3);
    // Fwd10 from the first record made the zero-based index 10, and the failed open keeps it.
    QCOMPARE(h.state.cursor.gCurrentRecord, 10);
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), hundred_);
    QStringList after;
    for (const char* l : {"lblCollInterval", "lblNumChan", "lblStart", "lblReadCount", "lblPos", "lblTime"})
      after << h.Text(l);
    QCOMPARE(after, before);
  }

  void missingFileIsReportedAndNoWindowAppears() {
    Harness h;
    h.Open(dir_.filePath(QStringLiteral("no such file.wod")));
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.fake.messages.shown[0].title, std::string("WOD File Read Error"));
    // A failed first open creates no WOD window and leaves the store marked as empty.
    QVERIFY(!h.windows.wod.frmWODFile);
    QVERIFY(!h.state.loaded.gDataLoaded);
  }

  void cancelChangesNothing() {
    Harness h;
    h.Open(hundred_);
    h.Click("cmdFwd");
    // An empty answer is Cancel: a second dialog is asked, but the position, index, store and
    // remembered file name stay.
    h.Open(QString());  // cancel
    QCOMPARE(h.fake.fileDialog.asked.size(), std::size_t{2});
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.Pos(), QStringLiteral("2"));
    QCOMPARE(h.state.cursor.gCurrentRecord, 1);
    QCOMPARE(h.state.loaded.gRecordCount(), 100);
    QCOMPARE(h.app.cdDataFile.fileName, hundred_.toStdString());
  }

  void exportCountsTheRecordsWritten() {
    Harness h;
    h.Open(hundred_);
    WriteWodCsvCommand(h.app, h.windows.wod);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.Text("lblWriteCount"), QStringLiteral("100"));
    // The export writes next to the input file, adding ".csv" to its name.
    QVERIFY(QFile::exists(hundred_ + QStringLiteral(".csv")));
    QCOMPARE(h.app.cdDataFile.filter, std::string("Text Files (*.CSV)|*.CSV"));
    QCOMPARE(QString::fromStdString(h.app.cdDataFile.fileName), hundred_ + QStringLiteral(".csv"));
    QVERIFY(QFile::remove(hundred_ + QStringLiteral(".csv")));

    // Without the window the export creates it, hidden, to count in.
    delete h.windows.wod.frmWODFile.data();
    WriteWodCsvCommand(h.app, h.windows.wod);
    QVERIFY(h.wod() && !h.wod()->isVisible());
    QCOMPARE(h.Text("lblWriteCount"), QStringLiteral("100"));
    QVERIFY(QFile::remove(hundred_ + QStringLiteral(".csv")));
  }

  // A failed export leaves no count of records that never reached the file.
  void failedExportClearsTheWriteCount() {
    Harness h;
    h.Open(hundred_);
    WriteWodCsvCommand(h.app, h.windows.wod);
    QCOMPARE(h.Text("lblWriteCount"), QStringLiteral("100"));
    const QString csv = hundred_ + QStringLiteral(".csv");
    QVERIFY(QFile::remove(csv));
    // A folder at the export path makes opening the file for output fail.
    QVERIFY(QDir().mkdir(csv));  // a folder where the export should go
    WriteWodCsvCommand(h.app, h.windows.wod);
    QVERIFY(QDir().rmdir(csv));
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.fake.messages.shown[0].text, std::string("Unable to Open file for Output."));
    QCOMPARE(h.fake.messages.shown[0].title, std::string("WOD Data Write Error"));
    QCOMPARE(h.Text("lblWriteCount"), QString());
    // The file name is kept even though the write was refused.
    QCOMPARE(QString::fromStdString(h.app.cdDataFile.fileName), csv);  // held though refused
  }

  void afterATlmLoadTheExportAndMovesRefuse() {
    Harness h;
    h.Open(hundred_);
    h.Click("cmdFwd");
    // A TLM load keeps the WOD header but fills the store with frames.
    h.state.loaded.gLoadedKind = DataKind::Tlm;
    h.state.loaded.gDataLoaded = true;
    WriteWodCsvCommand(h.app, h.windows.wod);
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.fake.messages.shown[0].title, std::string("No Data Available"));
    QVERIFY(!QFile::exists(hundred_ + QStringLiteral(".csv")));
    QCOMPARE(h.app.cdDataFile.fileName, hundred_.toStdString());  // a refused export leaves the dialog
    const QString line = h.PanelLine(0);
    // None of these moves, nor the scroll below, may leave record 2 or refill the panel.
    for (const char* b : {"cmdZero", "cmdEnd", "cmdFwd10"}) h.Click(b);
    h.Scroll()->setValue(50);
    QCOMPARE(h.Pos(), QStringLiteral("2"));
    QCOMPARE(h.state.cursor.gCurrentRecord, 1);
    QCOMPARE(h.PanelLine(0), line);
  }

  void exitClosesTheWindowButNotThePanel() {
    Harness h;
    h.Open(hundred_);
    h.ViewBox()->setChecked(true);
    // Exit closes the WOD window but leaves the Echo TLM panel open and visible.
    h.wod()->findChild<QAction*>(QStringLiteral("Exit"))->trigger();
    QVERIFY(!h.windows.wod.frmWODFile);
    QVERIFY(h.windows.wod.frmTLM && h.windows.wod.frmTLM->isVisible());
    // Runs the deferred deletion of the closed window before the harness destructor deletes the
    // panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::WodWindowTest)
#include "wod_window_test.moc"
