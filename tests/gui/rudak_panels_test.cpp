// The four RUDAK panels: built from their tables, filled by the decoders by
// source, opened by the check boxes and "Auto Data View", and how they close
// and hide. Driven offscreen.
#include "../core/loopback_tnc.h"
#include "gui_test_registry.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm_window_harness.h"
#include "ui/level_look.h"

namespace pindaro {
namespace {

using namespace testing_tlm;

class RudakPanelsTest : public QObject {
  Q_OBJECT

 private slots:
  void panelsAreBuiltFromTheirTables_data() {
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstNumber");
    QTest::addColumn<bool>("minimizable");
    QTest::addColumn<QPoint>("lastRowAt");  // number label of the last row, pixels
    QTest::newRow("A") << 0 << "frmRudakA"
                       << "Rudak A WOD"
                       << "Rudak A" << 47 << "A0" << true
                       << QPoint(TwipsToPixels(4800), TwipsToPixels(1080 + 22 * 240));
    // clang-format off
    QTest::newRow("A Can/Lan") << 1 << "frmRudakACanLan" << "Rudak A Can/Lan WOD" << "Rudak A Can/Lan" << 16 << "A47"
                               << true << QPoint(TwipsToPixels(240), TwipsToPixels(1080 + 15 * 240));
    QTest::newRow("B") << 2 << "frmRudakB" << "Rudak B WOD" << "Rudak B" << 26 << "B0" << false
                       // clang-format on
                       << QPoint(TwipsToPixels(240), TwipsToPixels(1080 + 25 * 240));
    QTest::newRow("B Can/Lan") << 3 << "frmRudakBCanLan"
                               << "Rudak B Can/Lan WOD"
                               << "Rudak B Can/Lan" << 16 << "B26" << false
                               << QPoint(TwipsToPixels(240), TwipsToPixels(1080 + 15 * 240));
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
    FrmRudakPanel* w = EnsureRudakPanel(h.app, h.windows.tlm, static_cast<RudakPanel>(panel));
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
      before[3] = QString::number(h.state.loaded.gStartTime, 'g', 17);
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

  // A calibration that overflows at the frame's count shows the raw count,
  // with the reason as the row's tool tip, until a frame whose value is finite.
  void aValueThatIsNoNumberShowsTheRawCountWithANote() {
    Harness h;
    h.state.calibration.gRudakACoeff[5].CoefB = 1e36;  // 1e39 at 1000, past Single
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0x03, 0xE8}})}, {"RUDAKA", Payload(kT0, {{5, 0, 10}})}});
    h.Click("cmdFwd");
    QCOMPARE(h.Data(kA, 5), QStringLiteral("1000"));
    const QString note =
        QStringLiteral("The calibration gives no finite value for raw count 1000; the raw count is shown.");
    for (const char* label : {"lblChanlNum(5)", "lblChanl(5)", "lblChanlData(5)", "lblUnits(5)"})
      QCOMPARE(h.Panel(kA)->findChild<QLabel*>(QString::fromLatin1(label))->toolTip(), note);
    QVERIFY(h.Panel(kA)->DataLabel(4)->toolTip().isEmpty());
    h.Click("cmdFwd");
    QCOMPARE(h.Data(kA, 5), QStringLiteral("1E+37"));
    for (const char* label : {"lblChanlNum(5)", "lblChanl(5)", "lblChanlData(5)", "lblUnits(5)"})
      QVERIFY(h.Panel(kA)->findChild<QLabel*>(QString::fromLatin1(label))->toolTip().isEmpty());
  }

  // A value beyond its limits wears its level on the panel; a row the frame
  // on show does not carry is dimmed and names the frame its value came from.
  void levelsAndValuesFromAnEarlierFrame() {
    Harness h;
    h.state.calibration.gLimits.Set(LimitSource::A, 5, ChannelLimits{.redHigh = 50});
    h.state.calibration.gLimits.Set(LimitSource::A, 6, ChannelLimits{.yellowLow = 5});
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}, {6, 0, 3}})}, {"RUDAKA", Payload(kT0 + 60, {{5, 0, 60}})}});
    h.Click("cmdFwd");
    FrmRudakPanel* panel = h.Panel(kA);
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
    QCOMPARE(panel->DataLabel(5)->toolTip(), QStringLiteral("ok (limits: red-high 50)"));
    QCOMPARE(h.Data(kA, 6), QStringLiteral("3 \u25BC"));
    QCOMPARE(panel->DataLabel(6)->palette().color(QPalette::Window), kYellowGround);
    QVERIFY(panel->DataLabel(6)->font().bold());
    QVERIFY(!panel->RowOlder(5) && !panel->RowOlder(6) && !panel->DataLabel(6)->font().italic());

    h.Click("cmdFwd");
    QCOMPARE(h.Data(kA, 5), QStringLiteral("60 \u25B2\u25B2"));
    QCOMPARE(panel->DataLabel(5)->palette().color(QPalette::Window), kRedGround);
    QVERIFY(!panel->RowOlder(5) && panel->RowOlder(6));
    const QString note = QStringLiteral("yellow-low (limits: yellow-low 5)\nFrom frame 1, ") +
                         QString::fromStdString(IsoUtcText(kT0)) +
                         QStringLiteral(": frame 2 on show does not carry A06.");
    for (const char* label : {"lblChanlNum(6)", "lblChanl(6)", "lblChanlData(6)", "lblUnits(6)"}) {
      auto* l = panel->findChild<QLabel*>(QString::fromLatin1(label));
      QCOMPARE(l->toolTip(), note);
      QVERIFY(l->font().italic());
    }
    QCOMPARE(panel->DataLabel(6)->palette().color(QPalette::Window), kYellowGround);
    QVERIFY(!panel->findChild<QLabel*>(QStringLiteral("lblChanl(5)"))->font().italic());

    // Back on frame 1 every row is its own again; limits reloaded judge anew.
    h.Click("cmdRev");
    QVERIFY(!panel->RowOlder(6) && !panel->DataLabel(6)->font().italic());
    h.state.calibration.gLimits = LimitsTable{};
    emit h.app.dataEvents.limitsChanged();
    QCOMPARE(h.Data(kA, 6), QStringLiteral("3"));
    QVERIFY(!panel->DataLabel(6)->font().bold());
    QVERIFY(!panel->DataLabel(6)->autoFillBackground());
    QVERIFY(panel->DataLabel(6)->toolTip().isEmpty());
  }

  // A panel box shows or hides its panel; checking a box also shows its
  // unit's last frame up to the one on show in the unit's panels, never
  // another unit's frame, and says so when the unit has none.
  void panelCheckBoxes_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("activeUnit");
    // clang-format off
    QTest::addColumn<QString>("aRow5");       // frmRudakA row 5 after the check
    QTest::addColumn<QString>("aCanLanRow0"); // frmRudakACanLan row 0 after the check
    QTest::newRow("Rudak A, unit A") << 0 << "A" << "--" << "(none)";
    QTest::newRow("Rudak A Can/Lan, unit A") << 1 << "A" << "(none)" << "--";
    QTest::newRow("Rudak B, unit A") << 2 << "A" << "(none)" << "(none)";
    QTest::newRow("Rudak B Can/Lan, unit A") << 3 << "A" << "(none)" << "(none)";
    QTest::newRow("Rudak A, no unit") << 0 << "" << "--" << "(none)";
    QTest::newRow("Rudak A Can/Lan, no unit") << 1 << "" << "(none)" << "--";
    // clang-format on
  }
  void panelCheckBoxes() {
    QFETCH(int, box);
    QFETCH(QString, activeUnit);
    QFETCH(QString, aRow5);
    QFETCH(QString, aCanLanRow0);
    Harness h;
    h.state.cursor.gActiveUnit.reset();
    if (activeUnit == QStringLiteral("A")) h.state.cursor.gActiveUnit = RudakUnit::A;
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
    const bool a = RudakPanelOf(panel).unit == RudakUnit::A;
    QCOMPARE(h.Panel(panel)->FrameNote()->text(), a ? QStringLiteral("No Rudak A frame up to frame 1") : QString());

    h.Box(kPanelBoxes[box])->click();
    QVERIFY(h.Panel(panel) && !h.Shown(panel));
    QCOMPARE(h.Data(kA, 5), aRow5);
  }

  // Each unit's panels show its last frame up to the frame on show, whatever
  // unit the frame on show is of, and say which one that is.
  void aUnitsPanelsShowItsLastFrameUpToTheOneOnShow() {
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}, {6, 0, 1}})},
            {"RUDAKB", Payload(kT0 + 60, {{5, 0, 20}})},
            {"RUDAKA", Payload(kT0 + 120, {{5, 0, 30}})}});
    h.Click("cmdFwd");
    h.Click("cmdFwd");
    h.Box("chkViewRudakA")->click();
    FrmRudakPanel* a = h.Panel(kA);
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
    QVERIFY(!a->RowOlder(5) && !a->RowOlder(6));
    QCOMPARE(a->FrameNote()->text(), QStringLiteral("Frame 1, the last of Rudak A up to frame 2"));
    h.Click("cmdFwd");
    QCOMPARE(h.Data(kA, 5), QStringLiteral("30"));
    QVERIFY(a->FrameNote()->text().isEmpty());
    QCOMPARE(a->DataLabel(6)->toolTip(), QStringLiteral("From frame 1, ") + QString::fromStdString(IsoUtcText(kT0)) +
                                             QStringLiteral(": frame 3 on show does not carry A06."));
    // Back on the B frame the A panel goes back to the A frame before it.
    h.Click("cmdRev");
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
    QVERIFY(!a->RowOlder(6));
    // Back before any B frame, the B panel keeps its values as older, and says so.
    h.Click("cmdZero");
    FrmRudakPanel* b = h.Panel(kB);
    QCOMPARE(b->FrameNote()->text(), QStringLiteral("No Rudak B frame up to frame 1"));
    QVERIFY(b->RowOlder(5));
    QCOMPARE(b->DataLabel(5)->toolTip(), QStringLiteral("From frame 2, ") +
                                             QString::fromStdString(IsoUtcText(kT0 + 60)) +
                                             QStringLiteral(": there is no Rudak B frame up to the frame on show."));
  }

  // From the moment another capture is loaded, or a pass begins, the rows of
  // the file before are marked as such: dimmed, not judged, named in the tool tip.
  void aNewFileOrPassMarksTheEarlierFilesRows() {
    Harness h;
    h.state.calibration.gLimits.Set(LimitSource::A, 5, ChannelLimits{.redHigh = 5});
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}});
    h.Click("cmdFwd");
    FrmRudakPanel* a = h.Panel(kA);
    QCOMPARE(a->DataLabel(5)->palette().color(QPalette::Window), kRedGround);
    const QString earlier = QStringLiteral("From frame 1 of a file loaded earlier, ") +
                            QString::fromStdString(IsoUtcText(kT0)) + QStringLiteral(": no frame is on show.");
    const auto marked = [&] {
      return a->RowOlder(5) && a->DataLabel(5)->toolTip() == earlier && a->DataLabel(5)->font().italic() &&
             a->DataLabel(5)->palette().color(QPalette::Window) != kRedGround &&
             h.Data(kA, 5) == QStringLiteral("10") && a->FrameNote()->text() == QStringLiteral("No frame on show");
    };
    h.Load({{"RUDAKB", Payload(kT0, {{5, 0, 20}})}});
    QVERIFY(marked());

    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}});
    h.Click("cmdFwd");
    QVERIFY(!a->RowOlder(5));
    testing::LoopbackTnc tnc;
    RecordPacing pacing;
    pacing.connectTimeoutMs = 2000;
    StartListening(h.app, h.windows.tlm, tnc.Address(), h.dir.filePath(QStringLiteral("pass.kiss")).toStdString(),
                   pacing);
    FileHandle tncEnd = tnc.Accept();
    QTRY_VERIFY(h.state.loaded.HasTlmData() && h.state.loaded.gRecordCount() == 0);
    QVERIFY(marked());
    StopListening(h.windows.tlm);
    QTRY_VERIFY(!Listening(h.windows.tlm));
  }

  void autoDataViewOpensTheUnitsPanels() {
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})},
            {"RUDAKB", Payload(kT0 + 60, {{5, 0, 20}})},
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
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));  // the last A frame, not the RUDAKB frame on show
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
    h.state.calibration.gCoeffLoaded = true;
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
    OpenWodFile(h.app, h.windows.wod);
    testing::WaitForLoad(h.app);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.state.loaded.gRecordCount(), 50);

    const std::int32_t current = h.state.cursor.gCurrentRecord;
    const QStringList before = h.Snapshot();
    for (const char* b : kMoveButtons) h.Click(b);
    h.Scroll()->setValue(4);
    h.Box("chkViewRudakA")->click();
    QVERIFY(h.Shown(kA));
    QCOMPARE(h.Snapshot(), before);
    QCOMPARE(h.state.cursor.gCurrentRecord, current);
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
    QVERIFY(h.windows.wod.frmTLM && h.windows.wod.frmTLM->isVisible());
    h.Box(kPanelBoxes[panel])->click();
    QPointer<FrmRudakPanel> shown = h.Panel(p);
    QVERIFY(shown && shown->isVisible());

    ClosePanel(shown, byExit);
    QVERIFY(!shown);
    QVERIFY(!h.Panel(p));
    const bool a = p == kA;
    QCOMPARE(WodBox(h, "chkViewRudakA")->isChecked(), !a);
    QCOMPARE(h.windows.wod.frmTLM->isVisible(), !a);
    for (const char* b : {"chkViewRudakACanLan", "chkViewRudakB", "chkViewRudakBCanLan"})
      QVERIFY(!WodBox(h, b)->isChecked());
    QVERIFY(h.Box(kPanelBoxes[panel])->isChecked());  // the TLM window's box keeps its state

    // Without a WOD Data File window a panel closes all the same.
    delete h.windows.wod.frmWODFile.data();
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
    QVERIFY(!h.windows.tlm.frmTLMData);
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
        h.windows.wod.frmWODFile->findChild<QAction*>(QStringLiteral("Exit"))->trigger();
      } else {
        h.windows.wod.frmWODFile->close();
      }
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QVERIFY(!h.windows.wod.frmWODFile);
      for (RudakPanel p : kRudakPanels) QCOMPARE(h.Panel(p) == nullptr, byExit);
      if (!byExit) {
        for (RudakPanel p : kRudakPanels) QVERIFY(!h.Shown(p));
        QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
      }
      // Exit clears "Telemetry View" through the closing RUDAK A panel.
      QCOMPARE(h.windows.wod.frmTLM->isVisible(), !byExit);
    }
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::RudakPanelsTest)
#include "rudak_panels_test.moc"
