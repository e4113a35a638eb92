// The Rudak Telemetry Data window and the four RUDAK panels over loaded
// captures: moves, frame times, the hex dump, the decoders by source, the
// panel check boxes, and how the panels close and hide. Driven offscreen.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "test_support.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_rudak_panel.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_commands.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/system_dates.h"
#include "wod/gui/frm_tlm.h"
#include "wod/gui/frm_wod_file.h"
#include "wod/gui/wod_commands.h"

namespace pindaro {
namespace {

constexpr std::int32_t kT0 = 86400 + 3600 + 10;  // 1/2/1970 1:00:10

struct Triplet {
  std::uint8_t channel, high, low;
};

// An AX.25 address: six call characters padded with blanks, each shifted left
// by one bit, then the SSID byte; a seventh character goes into the SSID byte
// ("RUDAKA0": SSID byte 0x60).
QByteArray Address(std::string_view call, std::uint8_t ssid) {
  QByteArray a;
  for (std::size_t i = 0; i < 6; ++i) a.append(static_cast<char>((i < call.size() ? call[i] : ' ') << 1));
  a.append(static_cast<char>(call.size() > 6 ? call[6] << 1 : ssid));
  return a;
}

// A payload: 03 F0, the time in little-endian seconds, the triplets.
QByteArray Payload(std::int32_t seconds, std::initializer_list<Triplet> triplets) {
  QByteArray b("\x03\xF0", 2);
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((static_cast<std::uint32_t>(seconds) >> (8 * i)) & 0xFF));
  for (const Triplet& t : triplets) {
    b.append(static_cast<char>(t.channel));
    b.append(static_cast<char>(t.high));
    b.append(static_cast<char>(t.low));
  }
  return b;
}

struct Frame {
  std::string source;
  QByteArray payload;  // stored as it stands
};

// The frames to TLMI as a KISS capture, FEND and FESC escaped.
QByteArray Capture(const std::vector<Frame>& frames) {
  QByteArray out(1, '\xC0');
  for (const Frame& f : frames) {
    const QByteArray raw = QByteArray(1, '\0') + Address("TLMI", 0xE0) + Address(f.source, 0xE1) + f.payload;
    for (char c : raw) {
      if (c == '\xC0') {
        out.append("\xDB\xDC", 2);
      } else if (c == '\xDB') {
        out.append("\xDB\xDD", 2);
      } else {
        out.append(c);
      }
    }
    out.append('\xC0');
  }
  return out;
}

// `n` RUDAKA frames; frame k is timed kT0 + 60 k and reads k on channel 1.
std::vector<Frame> Counting(int n) {
  std::vector<Frame> frames;
  for (int k = 0; k < n; ++k)
    frames.push_back({"RUDAKA", Payload(kT0 + 60 * k, {{1, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)}})});
  return frames;
}

QString TimeText(std::int32_t seconds) { return SystemGeneralDateText(UnixToDate(seconds)); }

constexpr const char* kMoveButtons[] = {"cmdZero", "cmdRev10", "cmdRev", "cmdFwd", "cmdFwd10", "cmdEnd"};
constexpr const char* kPanelBoxes[] = {"chkViewRudakA", "chkViewRudakACanLan", "chkViewRudakB", "chkViewRudakBCanLan"};

constexpr RudakPanel kA = RudakPanel::A;
constexpr RudakPanel kACanLan = RudakPanel::ACanLan;
constexpr RudakPanel kB = RudakPanel::B;
constexpr RudakPanel kBCanLan = RudakPanel::BCanLan;

struct Harness {
  QTemporaryDir dir;
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  int files = 0;

  // Every RUDAK table row converts to the raw count itself and names its unit
  // and channel in its texts.
  Harness() {
    app.programDir = QStringLiteral("/program/dir");
    state.gActiveUnit = "A";
    for (int c = 0; c < SharedState::kRudakARows; ++c) {
      RudakCoeffRecord& r = state.gRudakACoeff[static_cast<std::size_t>(c)];
      r.ChannelText = "A" + std::to_string(c);
      r.Description = "Rudak A channel " + std::to_string(c);
      r.Units = "uA" + std::to_string(c);
      (c <= 46 ? r.CoefB : r.CoefE) = 1;
    }
    for (int c = 0; c < SharedState::kRudakBRows; ++c) {
      RudakCoeffRecord& r = state.gRudakBCoeff[static_cast<std::size_t>(c)];
      r.ChannelText = "B" + std::to_string(c);
      r.Description = "Rudak B channel " + std::to_string(c);
      r.Units = "uB" + std::to_string(c);
      (c <= 25 ? r.CoefB : r.CoefE) = 1;
    }
  }
  ~Harness() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete app.frmDebug.data();
    delete app.frmTLMData.data();
    for (auto& panel : app.rudakPanels) delete panel.data();
    delete app.frmWODFile.data();
    delete app.frmTLM.data();
  }

  QString Write(const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("capture%1.kiss").arg(++files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write the capture");
    return path;
  }
  void Load(const std::vector<Frame>& frames) {
    fake.fileDialog.answers.push_back(Write(Capture(frames)));
    OpenTlmFile(app);
  }

  FrmTLMData* tlm() const { return app.frmTLMData.data(); }
  QString Text(const char* label) const { return tlm()->Label(label)->text(); }
  QString Pos() const { return Text("lblPos"); }
  void Click(const char* button) const { tlm()->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
  QCheckBox* Box(const char* name) const { return tlm()->findChild<QCheckBox*>(QString::fromLatin1(name)); }
  QScrollBar* Scroll() const { return tlm()->findChild<QScrollBar*>(QStringLiteral("hscroll")); }

  FrmRudakPanel* Panel(RudakPanel p) const {
    return static_cast<FrmRudakPanel*>(app.rudakPanels[static_cast<std::size_t>(p)].data());
  }
  // A panel row's value, or "(none)" while the panel does not exist.
  QString Data(RudakPanel p, int row) const {
    const FrmRudakPanel* w = Panel(p);
    return w ? w->DataLabel(row)->text() : QStringLiteral("(none)");
  }
  bool Shown(RudakPanel p) const { return Panel(p) && Panel(p)->isVisible(); }

  // What a look at the window and the panels shows, to compare before and after.
  QStringList Snapshot() const {
    QStringList s{Pos(), Text("lblTime"), Text("lblTemp"), QString::number(state.gStartTime, 'g', 17)};
    for (RudakPanel p : kRudakPanels) s << Data(p, 0) << Data(p, 5) << Data(p, 6);
    return s;
  }
};

FrmWODFile* AddWodWindow(Harness& h) {
  h.app.frmWODFile = new FrmWODFile(h.app);
  return h.app.frmWODFile.data();
}
QCheckBox* WodBox(Harness& h, const char* name) {
  return h.app.frmWODFile->findChild<QCheckBox*>(QString::fromLatin1(name));
}

// Closes a window by its close box or its File Exit, then lets it go.
void ClosePanel(FrmRudakPanel* panel, bool byExit) {
  if (byExit) {
    panel->findChild<QAction*>(QStringLiteral("Exit"))->trigger();
  } else {
    panel->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TlmWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void tlmWindowControls() {
    Harness h;
    FrmTLMData w(h.app);
    QCOMPARE(w.objectName(), QStringLiteral("frmTLMData"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Rudak Telemetry Data"));
    QCOMPARE(w.Label("lblPos")->text(), QStringLiteral("-"));
    QCOMPARE(w.Label("lblTime")->text(), QStringLiteral("Time Value"));
    QCOMPARE(w.Label("lblTime")->toolTip(), QStringLiteral("WOD Time of Current Record"));
    QCOMPARE(w.Label("lblFileName")->text(), QStringLiteral("Telem Data File:"));
    QCOMPARE(w.Label("lblRecord")->text(), QStringLiteral("TLM Record Count:"));
    QVERIFY(w.Label("lblTemp")->wordWrap());
    const char* captions[][3] = {
        {"cmdZero", "|<", "Start of Records"}, {"cmdRev10", "<<", "Back 10 Records"},
        {"cmdRev", "<", "Back 1 Record"},      {"cmdFwd", ">", "Fwd 1 Record"},
        {"cmdFwd10", ">>", "Fwd 10 Records"},  {"cmdEnd", ">|", "End of Records"},
    };
    for (const auto& c : captions) {
      auto* b = w.findChild<QPushButton*>(QString::fromLatin1(c[0]));
      QCOMPARE(b->text(), QString::fromLatin1(c[1]));
      QCOMPARE(b->toolTip(), QString::fromLatin1(c[2]));
      QVERIFY(b->font().bold());
    }
    const char* boxes[][3] = {
        {"chkViewRudakA", "Rudak A", "Opens Window for Rudak A WOD Viewing"},
        {"chkViewRudakACanLan", "Rudak A Can/Lan", "Opens Window for Rudak A Can/Lan WOD Viewing"},
        {"chkViewRudakB", "Rudak B", "Opens Window for Rudak B WOD Viewing"},
        {"chkViewRudakBCanLan", "Rudak B Can/Lan", "Opens Window for Rudak B Can/Lan WOD Viewing"},
        {"chkAutoShow", "Auto Data View", ""},
        {"chkRawData", "Show Raw Data", ""},
    };
    for (const auto& c : boxes) {
      auto* b = w.findChild<QCheckBox*>(QString::fromLatin1(c[0]));
      QCOMPARE(b->text(), QString::fromLatin1(c[1]));
      QCOMPARE(b->toolTip(), QString::fromLatin1(c[2]));
      QVERIFY(!b->isChecked());
    }
    auto* s = w.findChild<QScrollBar*>(QStringLiteral("hscroll"));
    QCOMPARE(s->pageStep(), 5);
    QCOMPARE(s->singleStep(), 1);
  }

  void panelsAreBuiltFromTheirTables_data() {
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstNumber");
    QTest::addColumn<bool>("minimizable");
    QTest::addColumn<QPoint>("lastRowAt");  // number label of the last row, pixels
    QTest::newRow("A") << 0 << "frmRudakA" << "Rudak A WOD" << "Rudak A" << 47 << "A0" << true
                       << QPoint(TwipsToPixels(4800), TwipsToPixels(1080 + 22 * 240));
    QTest::newRow("A Can/Lan") << 1 << "frmRudakACanLan" << "Rudak A Can/Lan WOD" << "Rudak A Can/Lan" << 16 << "A47"
                               << true << QPoint(TwipsToPixels(240), TwipsToPixels(1080 + 15 * 240));
    QTest::newRow("B") << 2 << "frmRudakB" << "Rudak B WOD" << "Rudak B" << 26 << "B0" << false
                       << QPoint(TwipsToPixels(240), TwipsToPixels(1080 + 25 * 240));
    QTest::newRow("B Can/Lan") << 3 << "frmRudakBCanLan" << "Rudak B Can/Lan WOD" << "Rudak B Can/Lan" << 16 << "B26"
                               << false << QPoint(TwipsToPixels(240), TwipsToPixels(1080 + 15 * 240));
  }
  void panelsAreBuiltFromTheirTables() {
    QFETCH(int, panel);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, title);
    QFETCH(int, rows);
    QFETCH(QString, firstNumber);
    QFETCH(bool, minimizable);
    QFETCH(QPoint, lastRowAt);
    Harness h;
    FrmRudakPanel* w = EnsureRudakPanel(h.app, static_cast<RudakPanel>(panel));
    QVERIFY(!w->isVisible());  // created hidden
    QCOMPARE(w->objectName(), name);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint), minimizable);
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("Exit"))->text(), QStringLiteral("&Exit"));
    auto* label1 = w->findChild<QLabel*>(QStringLiteral("Label1"));
    QCOMPARE(label1->text(), title);
    QCOMPARE(label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(label1->font().bold());

    const int first = firstNumber.mid(1).toInt();
    const QString unit = firstNumber.left(1);
    auto label = [&](const char* prefix, int k) {
      return w->findChild<QLabel*>(QStringLiteral("%1(%2)").arg(QString::fromLatin1(prefix)).arg(k));
    };
    for (int k = 0; k < rows; ++k) {
      const QString c = QString::number(first + k);
      QCOMPARE(label("lblChanlNum", k)->text(), unit + c);
      QCOMPARE(label("lblChanl", k)->text(), QStringLiteral("Rudak %1 channel %2").arg(unit, c));
      QCOMPARE(label("lblUnits", k)->text(), QStringLiteral("u%1%2").arg(unit, c));
      QCOMPARE(label("lblChanlData", k)->text(), QStringLiteral("--"));
      QCOMPARE(w->DataLabel(k), label("lblChanlData", k));
    }
    QVERIFY(!label("lblChanlData", rows));
    QCOMPARE(label("lblChanlNum", 0)->y(), TwipsToPixels(1080));
    QCOMPARE(label("lblChanlNum", rows - 1)->pos(), lastRowAt);
  }

  // Directly after a load into a new window the position is "-": the buttons
  // start from the first frame, whatever index an earlier window left.
  void firstMoveInANewWindow_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("position");
    QTest::newRow("|<") << 30 << "cmdZero" << 1;
    QTest::newRow("<<") << 30 << "cmdRev10" << 1;
    QTest::newRow("<") << 30 << "cmdRev" << 1;
    QTest::newRow(">") << 30 << "cmdFwd" << 1;
    QTest::newRow(">>") << 30 << "cmdFwd10" << 11;
    QTest::newRow(">> in 5") << 5 << "cmdFwd10" << 5;
    QTest::newRow(">|") << 30 << "cmdEnd" << 30;
  }
  void firstMoveInANewWindow() {
    QFETCH(int, frames);
    QFETCH(QString, button);
    QFETCH(int, position);
    Harness h;
    h.state.gCurrentRecord = 20;
    h.Load(Counting(frames));
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    h.Click(button.toLatin1().constData());
    QCOMPARE(h.Pos(), QString::number(position));
    QCOMPARE(h.state.gCurrentRecord, position - 1);
    QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * (position - 1)));
    QCOMPARE(h.state.gStartTime, UnixToDate(kT0 + 60 * (position - 1)));
    QCOMPARE(h.Scroll()->value(), position - 1);
  }

  void movesStayInsideTheFrames_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<int>>("positions");
    auto row = [](const char* tag, std::initializer_list<const char*> clicks, QList<int> positions) {
      QStringList c;
      for (const char* i : clicks) c << QString::fromLatin1(i);
      QTest::newRow(tag) << c << positions;
    };
    row("end, then forward stays", {"cmdEnd", "cmdFwd", "cmdFwd10"}, {30, 30, 30});
    row("forward ten near the end", {"cmdEnd", "cmdRev10", "cmdRev", "cmdFwd10", "cmdFwd10"}, {30, 20, 19, 29, 30});
    row("back past the start", {"cmdFwd10", "cmdRev", "cmdRev10", "cmdRev", "cmdRev10"}, {11, 10, 1, 1, 1});
    row("one at a time", {"cmdFwd", "cmdFwd", "cmdFwd", "cmdRev"}, {1, 2, 3, 2});
    row("zero from anywhere", {"cmdFwd10", "cmdFwd10", "cmdZero"}, {11, 21, 1});
  }
  void movesStayInsideTheFrames() {
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, positions);
    Harness h;
    h.Load(Counting(30));
    for (qsizetype i = 0; i < clicks.size(); ++i) {
      h.Click(clicks[i].toLatin1().constData());
      const int k = positions[i] - 1;
      QCOMPARE(h.Pos(), QString::number(positions[i]));
      QCOMPARE(h.state.gCurrentRecord, k);
      QCOMPARE(h.Scroll()->value(), k);
      QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * k));
    }
  }

  void scrollBarReachesEveryFrame() {
    Harness h;
    h.Load(Counting(30));
    QScrollBar* s = h.Scroll();
    s->setValue(s->maximum());
    QCOMPARE(h.Pos(), QStringLiteral("30"));
    QCOMPARE(s->minimum(), 0);
    QCOMPARE(s->maximum(), 29);
    s->setValue(3);
    QCOMPARE(h.Pos(), QStringLiteral("4"));
    s->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(h.Pos(), QStringLiteral("9"));
    QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * 8));
    s->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(h.Pos(), QStringLiteral("8"));
  }

  // A later load keeps the place of the earlier one: the first move goes on
  // from the old index, inside the new frames.
  void laterLoadMovesOnFromTheOldPlace_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("position");
    QTest::newRow("> clamped") << 5 << "cmdFwd" << 5;
    QTest::newRow(">") << 20 << "cmdFwd" << 9;
    QTest::newRow(">> clamped") << 12 << "cmdFwd10" << 12;
    QTest::newRow("<") << 20 << "cmdRev" << 7;
    QTest::newRow("<<") << 20 << "cmdRev10" << 1;
  }
  void laterLoadMovesOnFromTheOldPlace() {
    QFETCH(int, frames);
    QFETCH(QString, button);
    QFETCH(int, position);
    Harness h;
    h.Load(Counting(30));
    h.Scroll()->setValue(7);
    QCOMPARE(h.Pos(), QStringLiteral("8"));
    h.Load(Counting(frames));
    QCOMPARE(h.Pos(), QStringLiteral("8"));
    QCOMPARE(h.state.gCurrentRecord, 7);
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Data Ready for Viewing"));
    h.Click(button.toLatin1().constData());
    QCOMPARE(h.Pos(), QString::number(position));
    QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * (position - 1)));
  }

  // With no frame at the index a move selects (a load without frames), the
  // window shows "-" for time and position and nothing else changes.
  void noFrameAtTheIndexShowsDashes_data() {
    QTest::addColumn<QString>("button");
    for (const char* b : kMoveButtons) QTest::newRow(b) << QString::fromLatin1(b);
  }
  void noFrameAtTheIndexShowsDashes() {
    QFETCH(QString, button);
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}, {"RUDAKB", Payload(kT0 + 60, {{5, 0, 20}})}});
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdEnd");
    h.Load({});
    QCOMPARE(h.state.gRecordCount, 0);
    QStringList before = h.Snapshot();
    h.Click(button.toLatin1().constData());
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("-"));
    before[0] = before[1] = QStringLiteral("-");
    QCOMPARE(h.Snapshot(), before);
  }

  // An index beyond the frames of a shorter later load has no frame either;
  // the next move goes on from it, as any move does once a frame was shown.
  void indexBeyondTheFramesAndBack() {
    Harness h;
    h.Load(Counting(30));
    h.Box("chkRawData")->setChecked(true);
    h.Scroll()->setValue(7);
    h.Load(Counting(5));
    QStringList before = h.Snapshot();
    h.Click("cmdRev");  // index 6, with 5 frames
    QCOMPARE(h.state.gCurrentRecord, 6);
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("-"));
    before[0] = before[1] = QStringLiteral("-");
    QCOMPARE(h.Snapshot(), before);
    // A frame has been shown in this window, so ">" moves on from index 6
    // (to the last frame) rather than starting over.
    h.Click("cmdFwd");
    QCOMPARE(h.Pos(), QStringLiteral("5"));
  }

  void frameWithoutACompleteTime() {
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}, {"RUDAKA", QByteArray("\x03\xF0\x01", 3)}});
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdFwd");
    const double shownTime = h.state.gStartTime;
    h.Click("cmdFwd");
    QCOMPARE(h.Pos(), QStringLiteral("2"));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("-"));
    QCOMPARE(h.state.gStartTime, shownTime);
    QCOMPARE(h.Text("lblTemp"), QStringLiteral("Telemetry Record #2  From: RUDAKA\r\n\r\n03,F0,01,"));
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
  }

  void showRawRecordWritesTheDumpOfTheFrameOnShow() {
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {})},
            {"RUDAKB", Payload(0x01001000, {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {7, 0, 8}, {9, 0, 10}, {11, 0, 12},
                                            {13, 0, 14}})}});
    h.Click("cmdFwd");
    h.Click("cmdFwd");
    // Checking the box changes nothing until the next decode.
    h.Box("chkRawData")->setChecked(true);
    QCOMPARE(h.Text("lblTemp"), QString());
    h.Click("cmdRev");
    QCOMPARE(h.Text("lblTemp"), QStringLiteral("Telemetry Record #1  From: RUDAKA\r\n\r\n03,F0,9A,5F,01,00,"));
    h.Click("cmdFwd");
    QCOMPARE(h.Text("lblTemp"),
             QStringLiteral("Telemetry Record #2  From: RUDAKB\r\n\r\n"
                            "03,F0,00,10,00,01,01,00,02,03,00,04,05,00,06,07,00,08,09,00,0A,0B,00,0C,0D,\r\n"
                            "00,0E,"));
    QCOMPARE(h.Text("lblTime"), TimeText(0x01001000));
    QVERIFY(h.Text("lblTime").contains(QStringLiteral("5:28:32")));
    // Unchecked, the dump stays as it was.
    h.Box("chkRawData")->setChecked(false);
    h.Click("cmdRev");
    QVERIFY(h.Text("lblTemp").startsWith(QStringLiteral("Telemetry Record #2")));
  }

  // Each frame goes to the decoder of the unit that sent it, by its exact
  // source text; any other source shows its time and position only.
  void framesAreDecodedByTheirSource() {
    Harness h;
    h.Load({
        {"RUDAKA", Payload(kT0, {{5, 0, 10}, {47, 0, 3}, {70, 0, 1}})},
        {"RUDAKB", Payload(kT0 + 60, {{5, 0, 20}, {26, 0, 4}, {46, 0, 9}})},
        {"RUDAKA0", Payload(kT0 + 120, {{5, 0, 30}})},
        {"OTHER", Payload(kT0 + 180, {{5, 0, 40}})},
        {"RUDAKA", Payload(kT0 + 240, {{6, 0, 50}, {5, 0xFF, 0xFE}, {5, 0, 60}})},
    });
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdFwd");
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
    QCOMPARE(h.Data(kACanLan, 0), QStringLiteral("3"));
    QCOMPARE(h.Data(kA, 6), QStringLiteral("--"));
    QVERIFY(!h.Panel(kB) && !h.Panel(kBCanLan));
    QVERIFY(!h.Shown(kA) && !h.Shown(kACanLan));  // filled, not shown
    QVERIFY(h.Text("lblTemp").startsWith(QStringLiteral("Telemetry Record #1  From: RUDAKA\r\n")));

    h.Click("cmdFwd");
    QCOMPARE(h.Data(kB, 5), QStringLiteral("20"));
    QCOMPARE(h.Data(kBCanLan, 0), QStringLiteral("4"));
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
    QVERIFY(h.Text("lblTemp").startsWith(QStringLiteral("Telemetry Record #2  From: RUDAKB\r\n")));

    QStringList before = h.Snapshot();
    for (int k : {2, 3}) {
      h.Click("cmdFwd");
      QCOMPARE(h.Pos(), QString::number(k + 1));
      QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * k));
      before[0] = h.Pos();
      before[1] = h.Text("lblTime");
      before[3] = QString::number(h.state.gStartTime, 'g', 17);
      QCOMPARE(h.Snapshot(), before);
    }

    // A later frame without a channel leaves its row as it was; a channel
    // twice shows its last value.
    h.Click("cmdFwd");
    QCOMPARE(h.Data(kA, 6), QStringLiteral("50"));
    QCOMPARE(h.Data(kA, 5), QStringLiteral("60"));
    QCOMPARE(h.Data(kACanLan, 0), QStringLiteral("3"));

    // A closed panel comes back hidden, with "--" where the frame says nothing.
    ClosePanel(h.Panel(kB), false);
    QVERIFY(!h.Panel(kB));
    h.Scroll()->setValue(1);
    QVERIFY(h.Panel(kB) && !h.Shown(kB));
    QCOMPARE(h.Data(kB, 5), QStringLiteral("20"));
    QCOMPARE(h.Data(kB, 6), QStringLiteral("--"));
  }

  // A panel box shows or hides its panel; checking a box of the active unit
  // also decodes the frame on show with that unit's decoder, whatever its source.
  void panelCheckBoxes_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("activeUnit");
    QTest::addColumn<QString>("aRow5");       // frmRudakA row 5 after the check
    QTest::addColumn<QString>("aCanLanRow0"); // frmRudakACanLan row 0 after the check
    QTest::newRow("Rudak A, unit A") << 0 << "A" << "20" << "3";
    QTest::newRow("Rudak A Can/Lan, unit A") << 1 << "A" << "20" << "3";
    QTest::newRow("Rudak B, unit A") << 2 << "A" << "(none)" << "(none)";
    QTest::newRow("Rudak B Can/Lan, unit A") << 3 << "A" << "(none)" << "(none)";
    QTest::newRow("Rudak A, no unit") << 0 << "" << "--" << "(none)";
    QTest::newRow("Rudak A Can/Lan, no unit") << 1 << "" << "(none)" << "--";
  }
  void panelCheckBoxes() {
    QFETCH(int, box);
    QFETCH(QString, activeUnit);
    QFETCH(QString, aRow5);
    QFETCH(QString, aCanLanRow0);
    Harness h;
    h.state.gActiveUnit = activeUnit.toStdString();
    h.Load({{"RUDAKB", Payload(kT0, {{5, 0, 20}, {47, 0, 3}, {26, 0, 4}})}});
    h.Click("cmdFwd");
    QCOMPARE(h.Data(kB, 5), QStringLiteral("20"));
    QCOMPARE(h.Data(kBCanLan, 0), QStringLiteral("4"));

    const auto panel = static_cast<RudakPanel>(box);
    h.Box(kPanelBoxes[box])->click();
    QVERIFY(h.Shown(panel));
    for (RudakPanel other : kRudakPanels)
      if (other != panel) QVERIFY(!h.Shown(other));
    QCOMPARE(h.Data(kA, 5), aRow5);
    QCOMPARE(h.Data(kACanLan, 0), aCanLanRow0);
    QCOMPARE(h.Data(kB, 5), QStringLiteral("20"));

    h.Box(kPanelBoxes[box])->click();
    QVERIFY(h.Panel(panel) && !h.Shown(panel));
    QCOMPARE(h.Data(kA, 5), aRow5);
  }

  void autoDataViewOpensTheUnitsPanels() {
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}, {"RUDAKB", Payload(kT0 + 60, {{5, 0, 20}})},
            {"OTHER", Payload(kT0 + 120, {{5, 0, 30}})}});
    h.Box("chkAutoShow")->setChecked(true);
    for (RudakPanel p : kRudakPanels) QVERIFY(!h.Shown(p));  // the box alone opens nothing
    h.Click("cmdFwd");
    QVERIFY(h.Shown(kA) && h.Shown(kACanLan));
    QVERIFY(!h.Shown(kB) && !h.Shown(kBCanLan));
    for (const char* b : kPanelBoxes) QVERIFY(!h.Box(b)->isChecked());
    QCOMPARE(h.Data(kACanLan, 0), QStringLiteral("--"));

    ClosePanel(h.Panel(kA), true);
    h.Panel(kACanLan)->hide();
    h.Click("cmdFwd");
    QVERIFY(h.Shown(kB) && h.Shown(kBCanLan));
    QVERIFY(!h.Panel(kA) && !h.Shown(kACanLan));
    h.Click("cmdFwd");  // no unit's frame: nothing opens
    QVERIFY(!h.Panel(kA) && !h.Shown(kACanLan));
    h.Click("cmdZero");
    QVERIFY(h.Shown(kA) && h.Shown(kACanLan));
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));

    // Checking "Rudak A" decodes at once, and the decode opens the A Can/Lan panel too.
    for (RudakPanel p : kRudakPanels) h.Panel(p)->hide();
    h.Click("cmdFwd");
    h.Panel(kB)->hide();
    h.Panel(kBCanLan)->hide();
    h.Box("chkViewRudakA")->click();
    QVERIFY(h.Shown(kA) && h.Shown(kACanLan));
    QVERIFY(!h.Box("chkViewRudakACanLan")->isChecked());
    QCOMPARE(h.Data(kA, 5), QStringLiteral("20"));  // the A decoder on the RUDAKB frame
  }

  // A box checked while no frame is at the index decodes nothing: no values,
  // no dump of a frame that is not there.
  void checkingABoxWithoutAFrameDecodesNothing() {
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}});
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdFwd");
    h.Load({});
    h.Click("cmdEnd");  // count 0: index -1
    const QString dump = h.Text("lblTemp");
    h.Box("chkViewRudakA")->click();
    QVERIFY(h.Shown(kA));
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
    QCOMPARE(h.Text("lblTemp"), dump);
  }

  // After a WOD load the store holds WOD records: the TLM window's moves and
  // boxes leave everything as it was.
  void afterAWodLoadTheMovesChangeNothing() {
    Harness h;
    h.state.gCoeffLoaded = true;
    h.Load(Counting(20));
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdFwd10");
    QCOMPARE(h.Pos(), QStringLiteral("11"));

    QByteArray wod;
    for (int i = 0; i < 4; ++i) wod.append(static_cast<char>((kT0 >> (8 * i)) & 0xFF));
    wod.append("\0\0\0\0\x3c\0\x01\0", 8);  // interval 60, one channel, id 0
    for (int k = 0; k < 50; ++k) wod.append("\x05\x00", 2);
    h.fake.fileDialog.answers.push_back(h.dir.filePath(QStringLiteral("orbit.wod")));
    {
      QFile f(h.dir.filePath(QStringLiteral("orbit.wod")));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(wod);
    }
    OpenWodFile(h.app);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.state.gRecordCount, 50);

    const std::int32_t current = h.state.gCurrentRecord;
    const QStringList before = h.Snapshot();
    for (const char* b : kMoveButtons) h.Click(b);
    h.Scroll()->setValue(4);
    h.Box("chkViewRudakA")->click();
    QVERIFY(h.Shown(kA));
    QCOMPARE(h.Snapshot(), before);
    QCOMPARE(h.state.gCurrentRecord, current);
  }

  // Closing a panel, by File Exit or its close box, discards it and clears
  // the WOD Data File window's box of that panel; for RUDAK A that is
  // "Telemetry View", whose clearing hides the Echo TLM panel.
  void closingAPanelClearsTheWodWindowsBox_data() {
    QTest::addColumn<int>("panel");
    QTest::addColumn<bool>("byExit");
    QTest::newRow("Rudak A, Exit") << 0 << true;
    QTest::newRow("Rudak A, close box") << 0 << false;
    QTest::newRow("Rudak A Can/Lan, Exit") << 1 << true;
    QTest::newRow("Rudak B, close box") << 2 << false;
    QTest::newRow("Rudak B Can/Lan, Exit") << 3 << true;
  }
  void closingAPanelClearsTheWodWindowsBox() {
    QFETCH(int, panel);
    QFETCH(bool, byExit);
    const auto p = static_cast<RudakPanel>(panel);
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}});
    AddWodWindow(h);
    WodBox(h, "chkViewRudakA")->setChecked(true);
    QVERIFY(h.app.frmTLM && h.app.frmTLM->isVisible());
    h.Box(kPanelBoxes[panel])->click();
    QPointer<FrmRudakPanel> shown = h.Panel(p);
    QVERIFY(shown && shown->isVisible());

    ClosePanel(shown, byExit);
    QVERIFY(!shown);
    QVERIFY(!h.Panel(p));
    const bool a = p == kA;
    QCOMPARE(WodBox(h, "chkViewRudakA")->isChecked(), !a);
    QCOMPARE(h.app.frmTLM->isVisible(), !a);
    for (const char* b : {"chkViewRudakACanLan", "chkViewRudakB", "chkViewRudakBCanLan"})
      QVERIFY(!WodBox(h, b)->isChecked());
    QVERIFY(h.Box(kPanelBoxes[panel])->isChecked());  // the TLM window's box keeps its state

    // Without a WOD Data File window a panel closes all the same.
    delete h.app.frmWODFile.data();
    h.Box(kPanelBoxes[panel])->click();
    h.Box(kPanelBoxes[panel])->click();
    QVERIFY(h.Shown(p));
    ClosePanel(h.Panel(p), byExit);
    QVERIFY(!h.Panel(p));
  }

  void closingTheTlmWindowHidesThePanelsWithTheirValues() {
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}, {47, 0, 3}})}, {"RUDAKB", Payload(kT0, {{5, 0, 20}})}});
    for (const char* b : kPanelBoxes) h.Box(b)->click();
    h.Click("cmdFwd");
    h.Click("cmdFwd");
    for (RudakPanel p : kRudakPanels) QVERIFY(h.Shown(p));
    QPointer<FrmTLMData> window = h.tlm();
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    QVERIFY(!h.app.frmTLMData);
    for (RudakPanel p : kRudakPanels) QVERIFY(h.Panel(p) && !h.Shown(p));
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
    QCOMPARE(h.Data(kACanLan, 0), QStringLiteral("3"));
    QCOMPARE(h.Data(kB, 5), QStringLiteral("20"));

    // The next load brings a new window with every box clear and no position.
    h.Load(Counting(3));
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    for (const char* b : kPanelBoxes) QVERIFY(!h.Box(b)->isChecked());
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));

    // Closing it before any panel exists leaves them existing and hidden.
    Harness fresh;
    fresh.Load(Counting(3));
    fresh.tlm()->close();
    for (RudakPanel p : kRudakPanels) QVERIFY(fresh.Panel(p) && !fresh.Shown(p));
    QCOMPARE(fresh.Data(kA, 1), QStringLiteral("--"));
  }

  // The WOD Data File window's File Exit closes the RUDAK panels (discarding
  // their values); its close box only hides them.
  void wodWindowExitClosesThePanelsItsCloseHidesThem() {
    for (const bool byExit : {true, false}) {
      Harness h;
      h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}});
      for (const char* b : kPanelBoxes) h.Box(b)->click();
      h.Click("cmdFwd");
      AddWodWindow(h);
      WodBox(h, "chkViewRudakA")->setChecked(true);
      if (byExit) {
        h.app.frmWODFile->findChild<QAction*>(QStringLiteral("Exit"))->trigger();
      } else {
        h.app.frmWODFile->close();
      }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QVERIFY(!h.app.frmWODFile);
      for (RudakPanel p : kRudakPanels) QCOMPARE(h.Panel(p) == nullptr, byExit);
      if (!byExit) {
        for (RudakPanel p : kRudakPanels) QVERIFY(!h.Shown(p));
        QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
      }
      // Exit clears "Telemetry View" through the closing RUDAK A panel.
      QCOMPARE(h.app.frmTLM->isVisible(), !byExit);
    }
  }
};

}  // namespace
}  // namespace pindaro

QTEST_MAIN(pindaro::TlmWindowsTest)
#include "tlm_windows_test.moc"
