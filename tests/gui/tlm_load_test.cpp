// "Open TLM Data File" through the windows: the Debug Screen, the Rudak
// Telemetry Data window while and after a capture is read, what the user may
// do meanwhile, and the ways a load fails. Driven offscreen with scripted dialogs.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/frm_pindaro.h"
#include "app/program_windows.h"
#include "gui_test_registry.h"
#include "kiss_bytes.h"
#include "test_support.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_rudak_panel.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_commands.h"
#include "ui/app_context.h"
#include "ui/line_view.h"
#include "wod/gui/frm_tlm.h"
#include "wod/gui/frm_wod_file.h"
#include "wod/gui/wod_commands.h"

// ---- A file that fails part way ---------------------------------------------
//
// This test program replaces read(2): once a file is chosen, reads of it return
// its bytes up to `failAt` and then fail with EIO, as a failing disk would.
// Every other read goes to the kernel unchanged.
namespace {
struct FailingFile {
  std::atomic<bool> armed{false};
  dev_t dev = 0;
  ino_t ino = 0;
  off_t failAt = 0;
} gFailing;
}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count) {
  if (gFailing.armed.load()) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_dev == gFailing.dev && st.st_ino == gFailing.ino) {
      const off_t at = ::lseek(fd, 0, SEEK_CUR);
      if (at >= gFailing.failAt) {
        errno = EIO;
        return -1;
      }
      count = std::min(count, static_cast<size_t>(gFailing.failAt - at));
    }
  }
  return static_cast<ssize_t>(::syscall(SYS_read, fd, buf, count));
}

namespace pindaro {
namespace {

// ---- Captures ---------------------------------------------------------------

using testing::Address;
using testing::KissFrame;

// Body of a RUDAK telemetry frame: 03 F0, the time, then `triplets` triplets.
QByteArray TelemetryBody(std::int32_t seconds, int triplets) {
  QByteArray b("\x03\xF0", 2);
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((static_cast<std::uint32_t>(seconds) >> (8 * i)) & 0xFF));
  for (int i = 0; i < triplets; ++i) {
    b.append(static_cast<char>(i % 47));
    b.append('\x01');
    b.append(static_cast<char>(i));
  }
  return b;
}

// Frames separated by single FENDs, with one before the first and after the last.
QByteArray Capture(const QList<QByteArray>& frames) {
  QByteArray out(1, '\xC0');
  for (const QByteArray& f : frames) out += f + '\xC0';
  return out;
}

QByteArray TelemetryFrame(std::string_view source, std::int32_t seconds, int triplets = 1) {
  return KissFrame(Address("TLMI", 0xE0), Address(source, 0xE1), TelemetryBody(seconds, triplets));
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

using testing::Golden;
using testing::ReadFile;

// The Debug Screen's lines after its initial text "Label1": the first follows
// it directly, every one ends with a line end.
QString DebugText(const QStringList& lines) {
  QString text = QStringLiteral("Label1");
  for (const QString& l : lines) text += l + QLatin1Char('\n');
  return text;
}

constexpr const char* kMoveButtons[] = {"cmdZero", "cmdRev10", "cmdRev", "cmdFwd", "cmdFwd10", "cmdEnd"};

constexpr char kCoefficients[] =
    "C0,0,Battery,12.5,0.01,0,0,0,0,V,0,0,end\r\n"
    "NOTES,,,,,,,,,,,,\r\n";

// One program run. The main window is a bare widget that takes the busy
// pointer, or the program's own main window when a test goes through its menus.
struct Harness {
  QTemporaryDir programDir;
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};
  std::unique_ptr<QWidget> main;
  int endCalls = 0;

  explicit Harness(bool programMainWindow = false) {
    app.endProgram = [this] { ++endCalls; };
    if (programMainWindow) {
      WriteFile(programDir, QStringLiteral("echocoef.csv"), QByteArray(kCoefficients));
      app.programDir = programDir.path();
      main.reset(CreateMainWindow(app, windows));  // runs the start-up, which sets gActiveUnit
      main->show();
    } else {
      app.programDir = QStringLiteral("/program/dir");
      main = std::make_unique<QWidget>();
      app.frmPindaro = main.get();
      state.cursor.gActiveUnit = RudakUnit::A;
    }
  }
  ~Harness() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete windows.tlm.frmDebug.data();
    delete windows.tlm.frmTLMData.data();
    for (auto& panel : windows.tlm.rudakPanels) delete panel.data();
    delete windows.wod.frmWODFile.data();
    delete windows.wod.frmTLM.data();
    main.reset();
  }

  void Open(const QString& path, const TlmLoadOptions& options = {}) {
    fake.fileDialog.answers.push_back(path);
    OpenTlmFile(app, windows.tlm, options);
    testing::WaitForLoad(app);
  }
  // Opens `path` and runs `during` once the windows have taken the load's
  // first batch; false when the load ended without one.
  bool OpenAndDuring(const QString& path, const std::function<void()>& during) {
    bool ran = false;
    TlmLoadOptions options;
    options.afterBatch = [&] {
      if (ran) return;
      ran = true;
      during();
    };
    Open(path, options);
    return ran;
  }

  FrmTLMData* tlm() const { return windows.tlm.frmTLMData.data(); }
  QString Text(const char* label) const { return tlm()->Label(label)->text(); }
  // The capture's path as the window shows it (the label may shorten it).
  QString ShownFile() const { return testing::ShownPath(tlm()->Label("lblInputFileName")); }
  QString DebugScreenText() const { return windows.tlm.frmDebug ? windows.tlm.frmDebug->Text() : QString(); }
  int DebugLines() const { return static_cast<int>(DebugScreenText().count(QLatin1Char('\n'))); }
  // The six navigation buttons and the scroll bar, each enabled or not.
  QList<bool> NavigationEnabled() const {
    QList<bool> on;
    for (const char* b : kMoveButtons) on << tlm()->findChild<QPushButton*>(QString::fromLatin1(b))->isEnabled();
    on << tlm()->findChild<QScrollBar*>(QStringLiteral("hscroll"))->isEnabled();
    return on;
  }
  bool Busy() const { return main->testAttribute(Qt::WA_SetCursor) && main->cursor().shape() == Qt::WaitCursor; }
  QColor TimeColor() const { return tlm()->Label("lblTime")->palette().color(QPalette::WindowText); }
};

const QList<bool> kAllOn(7, true);
const QList<bool> kAllOff(7, false);

// Lists the messages shown with whether the load still held the busy pointer then.
struct PointerAtMessage : testing::RecordingMessages {
  const Harness* h = nullptr;
  std::vector<bool> busy;
  void ShowMessage(QWidget* parent, const UserMessage& m) override {
    busy.push_back(h->Busy() || h->app.busy.Loading());
    RecordingMessages::ShowMessage(parent, m);
  }
};

class TlmLoadTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString big_;  // several read blocks of telemetry frames
  int bigFrames_ = 0;
  QString empty_;

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    QList<QByteArray> frames;
    QByteArray bytes;
    // About 2.8 MB: 20 000 RUDAKA frames of some 140 bytes each. Time bytes of
    // C0 and DB are escaped, so every C0 in the file is a frame end.
    for (int k = 0; k < 20000; ++k) frames << TelemetryFrame("RUDAKA", 1000 + k, 40);
    bytes = Capture(frames);
    QVERIFY(bytes.size() > 2 * (1 << 20));
    QCOMPARE(bytes.count('\xC0'), 20001);
    big_ = WriteFile(dir_, QStringLiteral("big.kiss"), bytes);
    bigFrames_ = 20000;
    empty_ = WriteFile(dir_, QStringLiteral("empty.kiss"), QByteArray());
  }

  void cancelShowsOnlyTheDebugScreen() {
    Harness h;
    h.app.cdDataFile.fileName = "/earlier/orbit.wod";
    h.Open(QString());  // cancel
    QVERIFY(h.windows.tlm.frmDebug && h.windows.tlm.frmDebug->isVisible());
    QCOMPARE(h.windows.tlm.frmDebug->windowTitle(), QStringLiteral("Debug Screen"));
    QCOMPARE(h.DebugScreenText(), QStringLiteral("Label1"));
    QVERIFY(!h.windows.tlm.frmTLMData);
    QVERIFY(!h.state.loaded.gDataLoaded);
    QVERIFY(h.state.loaded.gInputFileName.empty());
    QVERIFY(h.fake.messages.shown.empty());
    QVERIFY(!h.Busy());
    // The shared dialog opens on the name it last held.
    QCOMPARE(h.fake.fileDialog.asked.size(), std::size_t{1});
    const FileDialogSettings& asked = h.fake.fileDialog.asked[0];
    QCOMPARE(asked.filter, std::string("All Files (*.*)|*.*"));
    QCOMPARE(asked.initialDirectory, std::string("/program/dir"));
    QVERIFY(asked.cancelError);
    QCOMPARE(asked.fileName, std::string("/earlier/orbit.wod"));
  }

  void loadListsEveryFrameAndReadiesTheWindow_data() {
    QTest::addColumn<QString>("capture");
    QTest::newRow("capture-a") << Golden("capture-a.kiss");
    QTest::newRow("capture-b") << Golden("capture-b.kiss");
  }
  void loadListsEveryFrameAndReadiesTheWindow() {
    QFETCH(QString, capture);
    const QStringList lines = QString::fromLatin1(ReadFile(capture + QStringLiteral(".frames.txt")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qsizetype stored = QString::fromLatin1(ReadFile(capture + QStringLiteral(".dump.txt")))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                 .size();
    Harness h;
    h.state.cursor.gCurrentRecord = 7;  // a load leaves the place where it was
    h.Open(capture);

    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.DebugScreenText(), DebugText(lines));
    QCOMPARE(h.state.loaded.gRecordCount(), static_cast<std::int32_t>(stored));
    QVERIFY(h.state.loaded.gDataLoaded);
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), capture);
    QCOMPARE(h.state.cursor.gCurrentRecord, 7);

    FrmTLMData* w = h.tlm();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Rudak Telemetry Data"));
    QCOMPARE(h.ShownFile(), capture);
    QCOMPARE(h.Text("lblReadCount"), QString::number(stored));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Data Ready for Viewing"));
    QCOMPARE(h.TimeColor(), QColor(Qt::black));
    QCOMPARE(h.Text("lblPos"), QStringLiteral("-"));
    QVERIFY(h.Text("lblTemp").isEmpty());
    QCOMPARE(h.NavigationEnabled(), kAllOn);
    QVERIFY(!h.Busy());
    QVERIFY(!h.app.busy.Loading());
  }

  // A log the user reads and scrolls, never edits; it grows across loads and
  // starts again from "Label1" only once it has been closed.
  void debugScreenAccumulatesUntilClosed() {
    const QStringList a =
        QString::fromLatin1(ReadFile(Golden("capture-a.kiss.frames.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList b =
        QString::fromLatin1(ReadFile(Golden("capture-b.kiss.frames.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    Harness h;
    h.Open(Golden("capture-a.kiss"));
    h.Open(Golden("capture-b.kiss"));
    h.Open(QString());  // a cancel adds nothing
    QCOMPARE(h.DebugScreenText(), DebugText(a + b));
    auto* box = h.windows.tlm.frmDebug->findChild<LineView*>(QStringLiteral("DebugBox"));
    QVERIFY(box);
    // More lines than the view holds: it scrolls, and follows the newest line.
    QScrollBar* bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    // A row a line, the first after the initial text.
    const QStringList all = a + b;
    QCOMPARE(box->RowCount(), all.size());
    QCOMPARE(box->RowText(0), QStringLiteral("Label1") + a[0]);
    QCOMPARE(box->RowText(static_cast<int>(a.size())), b[0]);

    // Rows picked with the mouse and Shift/Ctrl, and with Shift+Down, are
    // copied with Ctrl+C in list order, each with its line end.
    auto click = [&](int row, Qt::KeyboardModifiers mods) {
      box->ScrollToRow(row);
      QTest::mouseClick(box->viewport(), Qt::LeftButton, mods, box->RowRect(row).center());
    };
    click(2, {});
    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(box->SelectedText(), all[2] + QLatin1Char('\n') + all[3] + QLatin1Char('\n'));
    click(0, Qt::ShiftModifier);  // from the row first clicked
    click(5, Qt::ControlModifier);
    click(all.size() - 1, Qt::ControlModifier);
    click(1, Qt::ControlModifier);  // a second Ctrl+click takes a row away
    QApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QString expected = QStringLiteral("Label1");
    for (const int row : {0, 2, 5, static_cast<int>(all.size()) - 1}) expected += all[row] + QLatin1Char('\n');
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->SelectedText(), DebugText(all));
    // The second load replaced the frames of the first.
    QCOMPARE(h.state.loaded.gRecordCount(), 24);
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("24"));

    QPointer<FrmDebug> first = h.windows.tlm.frmDebug;
    first->close();
    QVERIFY(!h.windows.tlm.frmDebug);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    h.Open(Golden("capture-a.kiss"));
    QCOMPARE(h.DebugScreenText(), DebugText(a));
  }

  // The first source character may be any code from 1 to 127; a control
  // character among them must not break or join the Debug Screen's lines.
  void controlCharactersInACallKeepOneLinePerFrame() {
    QByteArray lineFeedCall = Address("RUDAKA", 0xE1);
    lineFeedCall[0] = static_cast<char>(10 << 1);
    QByteArray returnCall = Address("RUDAKA", 0xE1);
    returnCall[0] = static_cast<char>(13 << 1);
    const QString path = WriteFile(
        dir_, QStringLiteral("controls.kiss"),
        Capture({KissFrame(Address("TLMI", 0xE0), lineFeedCall, TelemetryBody(0, 1)),
                 KissFrame(Address("TLMI", 0xE0), returnCall, TelemetryBody(0, 1)), TelemetryFrame("RUDAKB", 0)}));
    Harness h;
    h.Open(path);
    const QStringList lines = h.DebugScreenText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 4);  // three lines and the empty rest after the last line end
    QVERIFY(lines[0].startsWith(QStringLiteral("Label1TLMI - ")));
    QVERIFY(lines[0].endsWith(QStringLiteral("UDAKA")));
    QVERIFY(lines[1].startsWith(QStringLiteral("TLMI - ")));
    QVERIFY(lines[1].endsWith(QStringLiteral("UDAKA")));
    QCOMPARE(lines[2], QStringLiteral("TLMI - RUDAKB"));
    QCOMPARE(h.state.loaded.gRecordCount(), 3);
  }

  void whileLoadingTheMovesAreOffAndThePointerBusy() {
    Harness h;
    bool window = false;
    QList<bool> navigation;
    QString time, file, count, panelValue, dump;
    QColor color;
    bool busy = false, running = false, panelShown = false;
    const bool ran = h.OpenAndDuring(big_, [&] {
      window = h.tlm() != nullptr;
      if (!window) return;
      navigation = h.NavigationEnabled();
      time = h.Text("lblTime");
      color = h.TimeColor();
      file = h.ShownFile();
      count = h.Text("lblReadCount");
      busy = h.Busy();
      running = h.app.busy.Loading();
      // The boxes stay usable; before any file is loaded a decode does nothing.
      h.tlm()->findChild<QCheckBox*>(QStringLiteral("chkRawData"))->setChecked(true);
      h.tlm()->findChild<QCheckBox*>(QStringLiteral("chkViewRudakA"))->click();
      auto* panel = static_cast<FrmRudakPanel*>(h.windows.tlm.rudakPanels[0].data());
      panelShown = panel && panel->isVisible();
      panelValue = panel ? panel->DataLabel(0)->text() : QString();
      dump = h.Text("lblTemp");
    });
    QVERIFY(ran);
    QVERIFY(window);
    QCOMPARE(navigation, kAllOff);
    QCOMPARE(time, QStringLiteral("Loading Telemetry Data"));
    QCOMPARE(color, QColor(Qt::red));
    QCOMPARE(file, big_);
    QVERIFY(count.toInt() < bigFrames_);  // still counting
    QVERIFY(busy);
    QVERIFY(running);
    QVERIFY(panelShown);
    QCOMPARE(panelValue, QStringLiteral("--"));
    QCOMPARE(dump, QString());

    QCOMPARE(h.NavigationEnabled(), kAllOn);
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Data Ready for Viewing"));
    QCOMPARE(h.TimeColor(), QColor(Qt::black));
    QCOMPARE(h.Text("lblReadCount"), QString::number(bigFrames_));
    QCOMPARE(h.DebugLines(), bigFrames_);
    QVERIFY(!h.Busy());
    QVERIFY(!h.app.busy.Loading());
  }

  // A modal dialog opened during a load (a refusal, a help window) runs an
  // event loop of its own: the load goes on under it to its last frame.
  void aDialogDuringALoadHoldsNothingUp() {
    Harness h;
    bool listedUnderTheDialog = false;
    const bool ran = h.OpenAndDuring(
        big_, [&] { listedUnderTheDialog = QTest::qWaitFor([&] { return h.DebugLines() == bigFrames_; }, 20000); });
    QVERIFY(ran);
    QVERIFY(listedUnderTheDialog);
    QCOMPARE(h.state.loaded.gRecordCount(), bigFrames_);
    QVERIFY(!h.app.busy.Loading());
  }

  // Every command of the main window that would read or write a data file
  // says no while a capture is read, and works again afterwards.
  void otherLoadsAndExportsAreRefusedWhileLoading() {
    Harness h(/*programMainWindow=*/true);
    const std::size_t startupMessages = h.fake.messages.shown.size();
    QCOMPARE(startupMessages, std::size_t{0});
    auto action = [&](const char* name) { h.main->findChild<QAction*>(QString::fromLatin1(name))->trigger(); };
    auto button = [&](const char* name) { h.main->findChild<QPushButton*>(QString::fromLatin1(name))->click(); };
    const bool ran = h.OpenAndDuring(big_, [&] {
      action("mnuOpenTLM");
      action("mnuOpenFile");
      action("mnucommadelim");
      button("cmdOpenFile");
      button("cmdWriteFile");
      OpenTlmFile(h.app, h.windows.tlm);
      OpenWodFile(h.app, h.windows.wod);
      WriteWodCsvCommand(h.app, h.windows.wod);
    });
    QVERIFY(ran);
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{8});
    for (const UserMessage& m : h.fake.messages.shown) {
      QCOMPARE(m.text,
               std::string("A TLM data file is still being read. Try again when its frames are ready for viewing."));
      QCOMPARE(m.title, std::string("Pindaro"));
    }
    QCOMPARE(h.fake.fileDialog.asked.size(), std::size_t{1});  // only the load that ran
    QCOMPARE(h.state.loaded.gRecordCount(), bigFrames_);
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), big_);
    QCOMPARE(h.DebugLines(), bigFrames_);
    QVERIFY(!h.windows.wod.frmWODFile);

    // Once the frames are ready the commands run again.
    h.fake.fileDialog.answers.push_back(QString());
    action("mnuOpenTLM");
    QCOMPARE(h.fake.fileDialog.asked.size(), std::size_t{2});
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{8});
  }

  void closingWindowsDuringALoad_data() {
    QTest::addColumn<bool>("closeDebug");
    QTest::addColumn<bool>("closeData");
    QTest::newRow("Debug Screen") << true << false;
    QTest::newRow("Rudak Telemetry Data") << false << true;
    QTest::newRow("both") << true << true;
  }
  void closingWindowsDuringALoad() {
    QFETCH(bool, closeDebug);
    QFETCH(bool, closeData);
    Harness h;
    QPointer<FrmDebug> debug;
    QPointer<FrmTLMData> data;
    bool both = false;
    const bool ran = h.OpenAndDuring(big_, [&] {
      debug = h.windows.tlm.frmDebug;
      data = h.windows.tlm.frmTLMData;
      both = debug && data;
      if (closeDebug && debug) debug->close();
      if (closeData && data) data->close();
    });
    QVERIFY(ran);
    QVERIFY(both);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.state.loaded.gRecordCount(), bigFrames_);
    QVERIFY(h.state.loaded.gDataLoaded);
    QVERIFY(!h.Busy());
    QVERIFY(!h.app.busy.Loading());

    // A closed Debug Screen stays closed for the rest of the load.
    QCOMPARE(h.windows.tlm.frmDebug.isNull(), closeDebug);
    if (!closeDebug) QCOMPARE(h.DebugLines(), bigFrames_);

    // The Rudak Telemetry Data window is the way to the frames: a closed one
    // comes back, new, ready for viewing.
    QVERIFY(h.tlm() && h.tlm()->isVisible());
    QCOMPARE(h.tlm() != data.data(), closeData);
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Data Ready for Viewing"));
    QCOMPARE(h.Text("lblReadCount"), QString::number(bigFrames_));
    QCOMPARE(h.ShownFile(), big_);
    QCOMPARE(h.Text("lblPos"), QStringLiteral("-"));
    QCOMPARE(h.NavigationEnabled(), kAllOn);

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(debug.isNull(), closeDebug);
    QCOMPARE(data.isNull(), closeData);
    // The next load shows a Debug Screen again, from its initial text.
    h.Open(QString());
    if (closeDebug) QCOMPARE(h.DebugScreenText(), QStringLiteral("Label1"));
  }

  void endingTheProgramDuringALoad_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("main window closed") << false;
    QTest::newRow("File Exit") << true;
  }
  void endingTheProgramDuringALoad() {
    QFETCH(bool, byMenu);
    Harness h(/*programMainWindow=*/true);
    const bool ran = h.OpenAndDuring(big_, [&] {
      if (byMenu) {
        h.main->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
      } else {
        h.main->close();
      }
    });
    QVERIFY(ran);
    QCOMPARE(h.endCalls, 1);
    // The read stopped at that pass: most of the file was never read, nothing
    // was kept and nothing was said.
    QVERIFY(h.DebugLines() < bigFrames_ / 2);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.state.loaded.gRecordCount(), 0);
    QVERIFY(!h.state.loaded.gDataLoaded);
    QVERIFY(!h.app.busy.Loading());
  }

  // A disk that fails part way: the frames closed before the failure are kept
  // and browsable, the user is told which file failed and why, and nothing is
  // left waiting.
  void readErrorKeepsTheFramesReadSoFar() {
    const QByteArray bytes = ReadFile(big_);
    const off_t failAt = (1 << 20) + (1 << 19);
    // Every frame is closed by the FEND after it; the first FEND only opens one.
    const int kept = static_cast<int>(bytes.left(static_cast<qsizetype>(failAt)).count('\xC0')) - 1;
    QVERIFY(kept > 0 && kept < bigFrames_);

    Harness h;
    PointerAtMessage messages;
    messages.h = &h;
    h.app.platform.messages = &messages;
    struct stat st {};
    QCOMPARE(::stat(big_.toLocal8Bit().constData(), &st), 0);
    gFailing.dev = st.st_dev;
    gFailing.ino = st.st_ino;
    gFailing.failAt = failAt;
    gFailing.armed = true;
    h.Open(big_);
    gFailing.armed = false;

    QCOMPARE(messages.shown.size(), std::size_t{1});
    const UserMessage& m = messages.shown[0];
    QCOMPARE(m.title, std::string("TLM File Read Error"));
    QVERIFY2(m.text.find(big_.toStdString()) != std::string::npos, m.text.c_str());
    QVERIFY2(m.text.find("Input/output error") != std::string::npos, m.text.c_str());
    QVERIFY2(m.text.find(std::to_string(failAt)) != std::string::npos, m.text.c_str());
    QCOMPARE(messages.busy, std::vector<bool>{false});  // the pointer was back before the message

    QCOMPARE(h.state.loaded.gRecordCount(), kept);
    QVERIFY(h.state.loaded.gDataLoaded);
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), big_);
    QCOMPARE(h.DebugLines(), kept);
    QCOMPARE(h.Text("lblReadCount"), QString::number(kept));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Data Ready for Viewing"));
    QCOMPARE(h.NavigationEnabled(), kAllOn);
    QVERIFY(!h.Busy());
    QVERIFY(!h.app.busy.Loading());
    // The frames kept can be browsed.
    h.tlm()->findChild<QPushButton*>(QStringLiteral("cmdEnd"))->click();
    QCOMPARE(h.Text("lblPos"), QString::number(kept));
  }

  // A file that gives no byte at all is reported and changes nothing: not the
  // frames of the last load, not the window showing them.
  void fileThatCannotBeReadChangesNothing_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << dir_.filePath(QStringLiteral("no such capture.kiss"));
    QTest::newRow("folder") << dir_.path();
  }
  void fileThatCannotBeReadChangesNothing() {
    QFETCH(QString, path);
    {
      Harness h;
      h.Open(path);
      QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
      QCOMPARE(h.fake.messages.shown[0].title, std::string("TLM File Read Error"));
      QVERIFY2(h.fake.messages.shown[0].text.find(path.toStdString()) != std::string::npos,
               h.fake.messages.shown[0].text.c_str());
      QVERIFY(!h.windows.tlm.frmTLMData);
      QVERIFY(!h.state.loaded.gDataLoaded);
      QVERIFY(h.state.loaded.gInputFileName.empty());
      QVERIFY(!h.Busy());
      QVERIFY(!h.app.busy.Loading());
    }
    Harness h;
    const QString good = Golden("capture-a.kiss");
    h.Open(good);
    h.tlm()->findChild<QPushButton*>(QStringLiteral("cmdEnd"))->click();
    const QString time = h.Text("lblTime");
    const QString debug = h.DebugScreenText();
    h.Open(path);
    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.state.loaded.gRecordCount(), 4);
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), good);
    QCOMPARE(h.ShownFile(), good);
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("4"));
    QCOMPARE(h.Text("lblTime"), time);
    QCOMPARE(h.Text("lblPos"), QStringLiteral("4"));
    QCOMPARE(h.NavigationEnabled(), kAllOn);
    QCOMPARE(h.DebugScreenText(), debug);
    QVERIFY(!h.Busy());
  }

  void emptyFileHasNoFrames() {
    Harness h;
    h.Open(empty_);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.state.loaded.gRecordCount(), 0);
    QVERIFY(h.state.loaded.gDataLoaded);
    QCOMPARE(QString::fromStdString(h.state.loaded.gInputFileName), empty_);
    QVERIFY(h.tlm() && h.tlm()->isVisible());
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Data Ready for Viewing"));
    QCOMPARE(h.ShownFile(), empty_);
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("0"));
    QCOMPARE(h.NavigationEnabled(), kAllOn);
    QCOMPARE(h.DebugScreenText(), QStringLiteral("Label1"));
    QVERIFY(!h.Busy());
  }

  // The window names the file its count belongs to, also when that file is
  // empty and the window still shows an earlier one.
  void emptyFileAfterAnotherNamesItself() {
    Harness h;
    h.Open(Golden("capture-a.kiss"));
    h.Open(empty_);
    QCOMPARE(h.state.loaded.gRecordCount(), 0);
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("0"));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Data Ready for Viewing"));
    QCOMPARE(h.ShownFile(), empty_);
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::TlmLoadTest)
#include "tlm_load_test.moc"
