// The Rudak Telemetry Data window over loaded captures: its controls, the
// moves, the frame times, positions and the hex dump. Driven offscreen.
#include "gui_test_registry.h"
#include "tlm_window_harness.h"

namespace pindaro {
namespace {

using namespace testing_tlm;

class TlmDataWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // A freshly built window, with nothing loaded, must show its default captions and tool tips.
  // Every move button must be bold and every box unchecked. The scroll bar must step 1 per arrow
  // and 5 per page.
  void tlmWindowControls() {
    Harness h;
    FrmTLMData w(h.app, h.windows.tlm);
    QCOMPARE(w.objectName(), QStringLiteral("frmTLMData"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Rudak Telemetry Data"));
    QCOMPARE(w.Label("lblPos")->text(), QStringLiteral("-"));
    QCOMPARE(w.Label("lblTime")->text(), QStringLiteral("Time Value"));
    QCOMPARE(w.Label("lblTime")->toolTip(), QStringLiteral("WOD Time of Current Record"));
    QCOMPARE(w.Label("lblFileName")->text(), QStringLiteral("Telem Data File:"));
    QCOMPARE(w.Label("lblRecord")->text(), QStringLiteral("TLM Record Count:"));
    QVERIFY(w.Label("lblTemp")->wordWrap());
    // Each row gives a button's object name, its caption and its tool tip, in that order. The loop
    // below checks them against the live widgets.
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
    // Same layout as the button table. An empty tool tip here means the box must have none at all.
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

  // Directly after a load into a new window the position is "-": the buttons
  // start from the first frame, whatever index an earlier window left.
  void firstMoveInANewWindow_data() {
    // Each row names how many frames to load, which button is clicked first, and the 1-based
    // position expected after that click.
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("position");
    QTest::newRow("|<") << 30 << "cmdZero" << 1;
    QTest::newRow("<<") << 30 << "cmdRev10" << 1;
    QTest::newRow("<") << 30 << "cmdRev" << 1;
    QTest::newRow(">") << 30 << "cmdFwd" << 1;
    // From "-", ">>" lands ten past the first frame: frame 1 plus 10 gives position 11, which is
    // index 10.
    QTest::newRow(">>") << 30 << "cmdFwd10" << 11;
    // With only 5 frames, the same ">>" stops at the last frame, so the position is 5 rather than
    // 11.
    QTest::newRow(">> in 5") << 5 << "cmdFwd10" << 5;
    QTest::newRow(">|") << 30 << "cmdEnd" << 30;
  }
  void firstMoveInANewWindow() {
    QFETCH(int, frames);
    QFETCH(QString, button);
    QFETCH(int, position);
    Harness h;
    // A stale index is set before the load so the test can show that the first move ignores it.
    h.state.cursor.gCurrentRecord = 20;
    h.Load(Counting(frames));
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    h.Click(button.toLatin1().constData());
    QCOMPARE(h.Pos(), QString::number(position));
    QCOMPARE(h.state.cursor.gCurrentRecord, position - 1);
    // The test expects frame k to be timed kT0 + 60·k. Position 11, for example, should show kT0 +
    // 600.
    QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * (position - 1)));
    // The decoded frame's time must also be stored in the shared start time, converted from Unix
    // seconds to a date.
    QCOMPARE(h.state.loaded.gStartTime, UnixToDate(kT0 + 60 * (position - 1)));
    QCOMPARE(h.Scroll()->value(), position - 1);
  }

  void movesStayInsideTheFrames_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QList<int>>("positions");
    // Builds one data row, turning the C-string click names into the QStringList column.
    // positions[i] is the position expected after clicks[i].
    auto row = [](const char* tag, std::initializer_list<const char*> clicks, QList<int> positions) {
      QStringList c;
      for (const char* i : clicks) c << QString::fromLatin1(i);
      QTest::newRow(tag) << c << positions;
    };
    row("end, then forward stays", {"cmdEnd", "cmdFwd", "cmdFwd10"}, {30, 30, 30});
    // Trace: end gives 30, back ten gives 20, back one gives 19, forward ten gives 29, and a
    // second forward ten is clamped at 30.
    row("forward ten near the end", {"cmdEnd", "cmdRev10", "cmdRev", "cmdFwd10", "cmdFwd10"}, {30, 20, 19, 29, 30});
    // Trace: forward ten gives 11, back one gives 10, and back ten would reach 0 but is clamped to
    // 1. Back one then stays at 1.
    row("back past the start", {"cmdFwd10", "cmdRev", "cmdRev10", "cmdRev", "cmdRev10"}, {11, 10, 1, 1, 1});
    row("one at a time", {"cmdFwd", "cmdFwd", "cmdFwd", "cmdRev"}, {1, 2, 3, 2});
    row("zero from anywhere", {"cmdFwd10", "cmdFwd10", "cmdZero"}, {11, 21, 1});
  }
  void movesStayInsideTheFrames() {
    QFETCH(QStringList, clicks);
    QFETCH(QList<int>, positions);
    Harness h;
    h.Load(Counting(30));
    // After every single click, the label, the shared index, the scroll value and the time must
    // all agree. Index k is always the position minus 1.
    for (qsizetype i = 0; i < clicks.size(); ++i) {
      h.Click(clicks[i].toLatin1().constData());
      const int k = positions[i] - 1;
      QCOMPARE(h.Pos(), QString::number(positions[i]));
      QCOMPARE(h.state.cursor.gCurrentRecord, k);
      QCOMPARE(h.Scroll()->value(), k);
      QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * k));
    }
  }

  // "<" and ">" held down keep stepping, as in the WOD Data File window.
  void aHeldStepButtonKeepsStepping() {
    Harness h;
    h.Load(Counting(30));
    // Starts from position 11 so that holding either "<" or ">" has room for at least three steps
    // before it hits an end.
    h.Click("cmdFwd10");
    for (const char* name : {"cmdFwd", "cmdRev"}) {
      auto* button = h.tlm()->findChild<QPushButton*>(QString::fromLatin1(name));
      const int from = h.Pos().toInt();
      QTest::mousePress(button, Qt::LeftButton);
      // Polls until the held button has moved the position by three or more frames. The button's
      // name is reported if it never does.
      QTRY_VERIFY2(std::abs(h.Pos().toInt() - from) >= 3, name);
      QTest::mouseRelease(button, Qt::LeftButton);
    }
  }

  void scrollBarReachesEveryFrame() {
    Harness h;
    h.Load(Counting(30));
    QScrollBar* s = h.Scroll();
    // The scroll bar drives the position directly: value v shows position v + 1, so 30 frames give
    // a range of 0 to 29.
    s->setValue(s->maximum());
    QCOMPARE(h.Pos(), QStringLiteral("30"));
    QCOMPARE(s->minimum(), 0);
    QCOMPARE(s->maximum(), 29);
    s->setValue(3);
    QCOMPARE(h.Pos(), QStringLiteral("4"));
    // A page step from value 3 adds 5, giving value 8, which shows position 9 and time kT0 + 480.
    s->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(h.Pos(), QStringLiteral("9"));
    QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * 8));
    s->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(h.Pos(), QStringLiteral("8"));
  }

  // A later load starts over: the position goes back to "-", the dump of the
  // earlier file's frame goes, and the first move follows the "-" column of
  // the moves, whatever index the earlier file left.
  void laterLoadStartsOverFromDash_data() {
    // Same columns as the first-move table. The "in 6" rows check the clamping on a short second
    // capture.
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("position");
    QTest::newRow("|<") << 20 << "cmdZero" << 1;
    QTest::newRow("<<") << 20 << "cmdRev10" << 1;
    QTest::newRow("<") << 20 << "cmdRev" << 1;
    QTest::newRow("< in 6") << 6 << "cmdRev" << 1;
    QTest::newRow(">") << 20 << "cmdFwd" << 1;
    QTest::newRow("> in 6") << 6 << "cmdFwd" << 1;
    QTest::newRow(">>") << 20 << "cmdFwd10" << 11;
    QTest::newRow(">> in 6") << 6 << "cmdFwd10" << 6;
    QTest::newRow(">|") << 20 << "cmdEnd" << 20;
    QTest::newRow(">| in 6") << 6 << "cmdEnd" << 6;
  }
  void laterLoadStartsOverFromDash() {
    QFETCH(int, frames);
    QFETCH(QString, button);
    QFETCH(int, position);
    Harness h;
    h.Load(Counting(30));
    h.Box("chkRawData")->setChecked(true);
    // Value 22 selects position 23. The raw dump then names record #23.
    h.Scroll()->setValue(22);
    QCOMPARE(h.Pos(), QStringLiteral("23"));
    QVERIFY(h.Text("lblTemp").startsWith(QStringLiteral("Telemetry Record #23  From: RUDAKA\r\n")));
    h.Load(Counting(frames));
    // The test expects the second load's file to be named capture2.kiss in the harness directory.
    QCOMPARE(h.ShownFile(), h.dir.filePath(QStringLiteral("capture2.kiss")));
    QCOMPARE(h.Text("lblReadCount"), QString::number(frames));
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QCOMPARE(h.Text("lblTemp"), QString());
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Data Ready for Viewing"));
    h.Click(button.toLatin1().constData());
    QCOMPARE(h.Pos(), QString::number(position));
    QCOMPARE(h.state.cursor.gCurrentRecord, position - 1);
    QCOMPARE(h.Scroll()->value(), position - 1);
    QCOMPARE(h.Text("lblTime"), TimeText(kT0 + 60 * (position - 1)));
    QVERIFY(h.Text("lblTemp").startsWith(QStringLiteral("Telemetry Record #%1  From: RUDAKA\r\n").arg(position)));
  }

  // With no frame at the index a move selects (a load without frames), the
  // window shows "-" for time and position and nothing else changes.
  void noFrameAtTheIndexShowsDashes_data() {
    QTest::addColumn<QString>("button");
    // One row per move button listed in kMoveButtons.
    for (const char* b : kMoveButtons) QTest::newRow(b) << QString::fromLatin1(b);
  }
  void noFrameAtTheIndexShowsDashes() {
    QFETCH(QString, button);
    Harness h;
    // Two frames are loaded and the last one selected, leaving index 1. The empty load that
    // follows keeps that index, but with no frame behind it.
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}, {"RUDAKB", Payload(kT0 + 60, {{5, 0, 20}})}});
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdEnd");
    h.Load({});
    QCOMPARE(h.state.loaded.gRecordCount(), 0);
    QStringList before = h.Snapshot();
    h.Click(button.toLatin1().constData());
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("-"));
    // Apart from the first two entries, which should now read "-", the window's snapshot must
    // match the one taken before the click.
    before[0] = before[1] = QStringLiteral("-");
    QCOMPARE(h.Snapshot(), before);
  }

  // An index without a frame shows "-", and "-" means what it says: the next
  // move starts from the first frame, as after a load, not from that index.
  void dashFromAnIndexWithoutAFrameStartsOver() {
    Harness h;
    h.Load(Counting(5));
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdFwd10");
    QCOMPARE(h.Pos(), QStringLiteral("5"));
    // The index is shared with the other navigation window; it may stand
    // beyond this capture's frames.
    h.state.cursor.gCurrentRecord = 7;
    QStringList before = h.Snapshot();
    h.Click("cmdRev");  // index 6, with 5 frames
    QCOMPARE(h.state.cursor.gCurrentRecord, 6);
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("-"));
    before[0] = before[1] = QStringLiteral("-");
    QCOMPARE(h.Snapshot(), before);
    // Leaving the "-" state, ">" goes to frame 1 at index 0, not to index 7.
    h.Click("cmdFwd");
    QCOMPARE(h.Pos(), QStringLiteral("1"));
    QCOMPARE(h.state.cursor.gCurrentRecord, 0);
    QCOMPARE(h.Text("lblTime"), TimeText(kT0));
  }

  // A WOD load takes the capture's frames out of the store: the window stops
  // naming the capture and offering moves, until the next capture load.
  void wodLoadLeavesTheWindowWithoutACapture() {
    Harness h;
    // Set before the WOD load, which the test then expects to finish without showing any message.
    h.state.calibration.gCoeffLoaded = true;
    h.Load(Counting(20));
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdFwd10");
    QCOMPARE(h.Pos(), QStringLiteral("11"));

    OpenWodPath(h.app, h.windows.wod, h.WriteWod(50).toStdString());
    testing::WaitForLoad(h.app);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(h.state.loaded.gRecordCount(), 50);
    QCOMPARE(h.Text("lblInputFileName"), QStringLiteral("No capture loaded"));
    QCOMPARE(h.tlm()->Label("lblInputFileName")->toolTip(), QString());
    QCOMPARE(h.Text("lblReadCount"), QString());
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QCOMPARE(h.Text("lblTemp"), QString());
    QCOMPARE(h.Text("lblTime"), QStringLiteral("Time Value"));
    // All seven navigation controls are disabled until another capture is loaded.
    QCOMPARE(h.NavigationEnabled(), QList<bool>(7, false));

    h.Load(Counting(3));
    QCOMPARE(h.NavigationEnabled(), QList<bool>(7, true));
    // Third file written by this harness, after the first capture and the WOD file.
    QCOMPARE(h.ShownFile(), h.dir.filePath(QStringLiteral("capture3.kiss")));
    QCOMPARE(h.Text("lblReadCount"), QStringLiteral("3"));
    h.Click("cmdFwd");
    QCOMPARE(h.Pos(), QStringLiteral("1"));
  }

  // Seven digits fit the position label, and the row it sits in still lies
  // inside its frame, each control clear of the next.
  void sevenDigitPositionFits() {
    Harness h;
    FrmTLMData w(h.app, h.windows.tlm);
    QLabel* pos = w.Label("lblPos");
    pos->setText(QStringLiteral("1234567"));
    // On failure, the message prints the label's preferred width against its actual width.
    QVERIFY2(pos->sizeHint().width() <= pos->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(pos->sizeHint().width()).arg(pos->width())));
    const QWidget* row[] = {
        w.findChild<QPushButton*>(QStringLiteral("cmdZero")), w.findChild<QPushButton*>(QStringLiteral("cmdRev10")),
        w.findChild<QPushButton*>(QStringLiteral("cmdRev")),  pos,
        w.findChild<QPushButton*>(QStringLiteral("cmdFwd")),  w.findChild<QPushButton*>(QStringLiteral("cmdFwd10")),
        w.findChild<QPushButton*>(QStringLiteral("cmdEnd"))};
    // The row must lie between the right edge of Line5 and the left edge of Line3. Each control
    // must also start strictly after the previous one ends.
    const int left = w.findChild<QWidget*>(QStringLiteral("Line5"))->geometry().right();
    const int right = w.findChild<QWidget*>(QStringLiteral("Line3"))->geometry().left();
    QVERIFY(row[0]->geometry().left() > left);
    QVERIFY(row[6]->geometry().right() < right);
    for (std::size_t i = 1; i < std::size(row); ++i)
      QVERIFY(row[i - 1]->geometry().right() < row[i]->geometry().left());
  }

  void frameWithoutACompleteTime() {
    Harness h;
    // The second frame is too short to carry a complete time.
    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}, {"RUDAKA", QByteArray("\x03\xF0\x01", 3)}});
    h.Box("chkRawData")->setChecked(true);
    h.Click("cmdFwd");
    // Records the start time as set by frame 1, so it can be compared after frame 2 fails to
    // provide one.
    const double shownTime = h.state.loaded.gStartTime;
    h.Click("cmdFwd");
    QCOMPARE(h.Pos(), QStringLiteral("2"));
    QCOMPARE(h.Text("lblTime"), QStringLiteral("-"));
    // A frame without a complete time leaves the stored start time unchanged and shows "-" for the
    // time.
    QCOMPARE(h.state.loaded.gStartTime, shownTime);
    QCOMPARE(h.Text("lblTemp"), QStringLiteral("Telemetry Record #2  From: RUDAKA\r\n\r\n03,F0,01,"));
    // The data value decoded from frame 1 remains, because frame 2 carries no triplets.
    QCOMPARE(h.Data(kA, 5), QStringLiteral("10"));
  }

  void showRawRecordWritesTheDumpOfTheFrameOnShow() {
    Harness h;
    h.Load({{"RUDAKA", Payload(kT0, {})},
            {"RUDAKB",
             Payload(0x01001000, {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}, {7, 0, 8}, {9, 0, 10}, {11, 0, 12}, {13, 0, 14}})}});
    h.Click("cmdFwd");
    h.Click("cmdFwd");
    // Checking the box changes nothing until the next decode.
    h.Box("chkRawData")->setChecked(true);
    QCOMPARE(h.Text("lblTemp"), QString());
    h.Click("cmdRev");
    // The dump is written only on a move. Record 1 has its header, a blank line, then its bytes in
    // hex, each followed by a comma.
    QCOMPARE(h.Text("lblTemp"), QStringLiteral("Telemetry Record #1  From: RUDAKA\r\n\r\n03,F0,9A,5F,01,00,"));
    h.Click("cmdFwd");
    // 27 bytes (2 + 4 + 7·3): the line breaks after 25 of them. The time 0x01001000 appears
    // least-significant byte first, as 00,10,00,01.
    QCOMPARE(h.Text("lblTemp"),
             QStringLiteral("Telemetry Record #2  From: RUDAKB\r\n\r\n"
                            "03,F0,00,10,00,01,01,00,02,03,00,04,05,00,06,07,00,08,09,00,0A,0B,00,0C,0D,\r\n"
                            "00,0E,"));
    QCOMPARE(h.Text("lblTime"), TimeText(0x01001000));
    QVERIFY(h.Text("lblTime").contains(QStringLiteral("5:28:32")));
    // Unchecked, the dump stays as it was.
    h.Box("chkRawData")->setChecked(false);
    h.Click("cmdRev");
    // The unchecked box stops the dump from being rewritten, so it still shows record #2 while the
    // window now shows record 1.
    QVERIFY(h.Text("lblTemp").startsWith(QStringLiteral("Telemetry Record #2")));
  }

  // A frame that a receive-time marker timed names that time in the tool tip
  // of its time; the next frame, untimed, does not.
  void theReceiveTimeIsInTheTimesToolTip() {
    Harness h;
    const QByteArray marker("\xC0\x09\x00\x00\x01\x8E\x27\xC7\xB4\x1F", 10);  // 2024-03-10T09:53:03.007Z
    const QByteArray frames = Capture(Counting(2));
    // The fake file dialog returns this written path when OpenTlmFile asks for a file. The marker
    // bytes come before the two frames.
    h.fake.fileDialog.answers.push_back(h.Write(marker + frames));
    OpenTlmFile(h.app, h.windows.tlm);
    testing::WaitForLoad(h.app);
    h.Click("cmdFwd");
    // Only frame 1 follows the marker, so only its tool tip gets the received time.
    QCOMPARE(h.tlm()->Label("lblTime")->toolTip(),
             QStringLiteral("WOD Time of Current Record\nReceived 2024-03-10T09:53:03.007Z"));
    h.Click("cmdFwd");
    QCOMPARE(h.tlm()->Label("lblTime")->toolTip(), QStringLiteral("WOD Time of Current Record"));
  }
};

}  // namespace
}  // namespace pindaro

// Registers the test class with the GUI test runner. The moc include supplies the Qt meta-object
// code for its slots.
PINDARO_GUI_TEST(pindaro::TlmDataWindowTest)
#include "tlm_data_window_test.moc"
