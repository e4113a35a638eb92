// The Echo TLM panel: its controls, the raw display switch, closing, and the
// lines that the WOD Data File window's moves write into it.
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/program_windows.h"
#include "gui_test_registry.h"
#include "test_support.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/level_look.h"
#include "wod/echo_panel.h"
#include "wod/gui/frm_tlm.h"
#include "wod/gui/frm_wod_file.h"

namespace pindaro {
namespace {

// A loaded WOD file of two records and `channels` channels in the state itself:
// position p of record k holds the raw count 100 * k + p.
struct Harness {
  // The members depend on one another in declaration order: app refers to state and fake, and
  // windows is built from app.
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};

  // Every coefficient row gets a = 0.5, b = 2 and units mA, so a raw count x shows as 0.5 + 2x.
  // Raw count 101, for example, shows as 202.5.
  explicit Harness(int channels) {
    for (int r = 0; r < Calibration::kCoeffRows; ++r) {
      CoeffRecord& row = state.calibration.gCoeff[static_cast<std::size_t>(r)];
      row.Description = "Channel " + std::to_string(r);
      row.CoefA = 0.5;
      row.CoefB = 2;
      row.Units = "mA";
    }
    Load(channels);
  }
  // Both windows are deleted explicitly, because moves in the WOD window can create the panel even
  // when the test never shows it.
  ~Harness() {
    delete windows.wod.frmWODFile.data();
    delete windows.wod.frmTLM.data();
  }
  // Each count is stored as two bytes, low byte first, and a record is 2 * channels bytes long.
  // With three channels, record 1 holds 101, 102 and 103, stored as bytes 0x65 0x00, 0x66 0x00,
  // 0x67 0x00. Calling it again replaces the loaded file in place.
  void Load(int channels) {
    ByteString bytes;
    for (int k = 0; k < 2; ++k)
      for (int p = 1; p <= channels; ++p) {
        const int raw = 100 * k + p;
        bytes.push_back(static_cast<std::uint8_t>(raw & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(raw >> 8));
      }
    state.loaded.gRecords = RecordStore::FixedLength(std::move(bytes), static_cast<std::size_t>(2 * channels));
    state.loaded.gNumChannels = static_cast<std::int16_t>(channels);
    for (int p = 1; p <= channels; ++p)
      state.loaded.gChannelIds[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(p - 1);
    state.loaded.gDataLoaded = true;
    state.loaded.gLoadedKind = DataKind::Wod;
  }
  FrmWODFile* Wod() {
    // The WOD window is created on the first call only; later calls return the same window.
    return EnsureWindow(windows.wod.frmWODFile, [this] { return new FrmWODFile(app, windows.wod); });
  }
  void Click(QWidget* w, const char* name) { w->findChild<QPushButton*>(QString::fromUtf8(name))->click(); }
  // Requires the panel to exist.
  QString Line(int i) const { return windows.wod.frmTLM->Line(i)->text(); }
};

// Applies the harness calibration, 0.5 + 2 * raw, to give the text a line should hold.
QString Converted(int row, int raw) {
  return QString::fromStdString(EchoChannelLine("Channel " + std::to_string(row), 0.5 + 2.0 * raw, "mA"));
}
QString Raw(int row, int raw) { return QString::fromStdString(EchoRawLine("Channel " + std::to_string(row), raw)); }

class EchoPanelWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The panel is built directly here rather than by a move.
  void controlsAsDesigned() {
    Harness h(3);
    FrmTLM panel(h.app, h.windows.wod);
    QCOMPARE(panel.objectName(), QStringLiteral("frmTLM"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Echo TLM"));
    QCOMPARE(panel.size(), QSize(672, 479));
    auto* time = panel.findChild<QLabel*>(QStringLiteral("lblTLMtime"));
    QCOMPARE(time->text(), QStringLiteral("Telemetry Time"));
    QVERIFY(time->alignment() & Qt::AlignHCenter);
    QVERIFY(panel.findChild<QLabel*>(QStringLiteral("lblTLMWhich"))->text().isEmpty());
    for (int j = 0; j < kEchoLines; ++j) {
      QLabel* l = panel.findChild<QLabel*>(QStringLiteral("lblTLM(%1)").arg(j));
      QVERIFY(l);
      QCOMPARE(l->text(), QStringLiteral("---"));
      QCOMPARE(l, panel.Line(j));
      QVERIFY(l->font().fixedPitch());
      // Only the lines of the three loaded channels fill their background.
      QCOMPARE(l->autoFillBackground(), j < 3);
    }
    // Columns of 25, 25 and 19 lines, 16 pixels apart.
    QCOMPARE(panel.Line(24)->geometry().topLeft(), QPoint(32, 48 + 24 * 16));
    QCOMPARE(panel.Line(25)->geometry().topLeft(), QPoint(216, 48));
    QCOMPARE(panel.Line(68)->geometry().topLeft(), QPoint(400, 48 + 18 * 16));
    auto* gauges = panel.findChild<QPushButton*>(QStringLiteral("cmdShowGuages"));
    QVERIFY(gauges->isEnabled() && !gauges->isHidden());
    QCOMPARE(gauges->text(), QStringLiteral("Show Gauges"));
    QCOMPARE(panel.findChild<QPushButton*>(QStringLiteral("cmdToggle"))->text(), QStringLiteral("Show Raw Value"));
  }

  // The longest lines (a 21-character description and a value with decimals)
  // must fit one label without clipping their units.
  void longLinesFitTheirLabel() {
    Harness h(3);
    FrmTLM panel(h.app, h.windows.wod);
    const QString longest = QString::fromStdString(EchoChannelLine("ABCDEFGHIJKLMNOPQRSTU", -1234.56, "kPa"));
    // The longest line is 32 characters. Its first 31 are measured against the label's width, and
    // the font's height against the label's height.
    QCOMPARE(longest.size(), 32);
    const QFontMetrics fm(panel.Line(0)->font());
    QVERIFY2(fm.horizontalAdvance(longest.left(31)) <= panel.Line(0)->width(), "31 characters must fit");
    QVERIFY(fm.height() <= panel.Line(0)->height());
  }

  void nothingBeforeALoad() {
    Harness h(3);
    // No panel appears while nothing is loaded, nor when the loaded data is not WOD.
    h.state.loaded.gDataLoaded = false;
    ShowEchoChannels(h.app, h.windows.wod);
    QVERIFY(!h.windows.wod.frmTLM);
    h.state.loaded.gDataLoaded = true;
    h.state.loaded.gLoadedKind = DataKind::Tlm;
    ShowEchoChannels(h.app, h.windows.wod);
    QVERIFY(!h.windows.wod.frmTLM);
  }

  void movesFillThePanelWhetherShownOrNot() {
    Harness h(4);
    // cmdEnd moves to record 1, whose counts are 101 to 104. The move creates the panel but keeps
    // it hidden.
    h.Click(h.Wod(), "cmdEnd");
    QVERIFY(h.windows.wod.frmTLM && !h.windows.wod.frmTLM->isVisible());
    QCOMPARE(h.Line(0), Converted(0, 101));
    QCOMPARE(h.Line(3), Converted(3, 104));
    QCOMPARE(h.Line(4), QStringLiteral("---"));
    h.Wod()->findChild<QCheckBox*>(QStringLiteral("chkViewRudakA"))->setChecked(true);
    QVERIFY(h.windows.wod.frmTLM->isVisible());
    // Record 0 holds counts 1 to 4, so position 2 reads 2.
    h.Click(h.Wod(), "cmdZero");
    QCOMPARE(h.Line(1), Converted(1, 2));
  }

  void toggleSwitchesTheRawDisplayAtTheNextMove() {
    Harness h(2);
    h.Click(h.Wod(), "cmdZero");
    FrmTLM* panel = h.windows.wod.frmTLM;
    // Three presses leave raw display on, since each press flips it.
    for (int i = 0; i < 3; ++i) h.Click(panel, "cmdToggle");
    QVERIFY(panel->RawDisplay());
    QCOMPARE(panel->findChild<QPushButton*>(QStringLiteral("cmdToggle"))->text(), QStringLiteral("Show TLM Value"));
    QCOMPARE(h.Line(0), Converted(0, 1));  // the switch alone does not refill
    // The move from record 0 to record 1 redraws the lines in raw form.
    h.Click(h.Wod(), "cmdFwd");
    QCOMPARE(h.Line(0), Raw(0, 101));
    QCOMPARE(h.Line(1), Raw(1, 102));
    h.Click(panel, "cmdToggle");
    QCOMPARE(panel->findChild<QPushButton*>(QStringLiteral("cmdToggle"))->text(), QStringLiteral("Show Raw Value"));
    h.Click(h.Wod(), "cmdRev");
    QCOMPARE(h.Line(1), Converted(1, 2));
  }

  void closingDiscardsLinesAndRawDisplay() {
    Harness h(2);
    QCheckBox* view = h.Wod()->findChild<QCheckBox*>(QStringLiteral("chkViewRudakA"));
    view->setChecked(true);
    h.Click(h.Wod(), "cmdFwd");
    h.Click(h.windows.wod.frmTLM, "cmdToggle");
    // The close button destroys the panel but leaves the checkbox ticked.
    h.Click(h.windows.wod.frmTLM, "cmdTLMClose");
    QVERIFY(!h.windows.wod.frmTLM);
    QVERIFY(view->isChecked());
    // Clearing and checking again without a move shows a fresh panel.
    view->setChecked(false);
    view->setChecked(true);
    QVERIFY(h.windows.wod.frmTLM && h.windows.wod.frmTLM->isVisible());
    QVERIFY(!h.windows.wod.frmTLM->RawDisplay());
    QCOMPARE(h.Line(0), QStringLiteral("---"));
    // Flushes deferred deletions before the harness destructor runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A calibration that overflows at the record's count shows the raw count,
  // with the reason as the line's tool tip; a record where it converts
  // shows the value again, without one.
  void aValueThatIsNoNumberShowsTheRawCountWithANote() {
    Harness h(2);
    // 0.5 + 1e307 * 2 is finite. 1e307 * 102 is about 1.02e309, beyond the largest double, so it
    // gives Inf.
    h.state.calibration.gCoeff[1].CoefB = 1e307;  // position 2: finite at 2, Inf at 102
    h.Click(h.Wod(), "cmdEnd");
    QCOMPARE(h.Line(1), Raw(1, 102));
    QCOMPARE(h.windows.wod.frmTLM->Line(1)->toolTip(),
             QStringLiteral("The calibration gives no finite value for raw count 102; the raw count is shown."));
    QCOMPARE(h.Line(0), Converted(0, 101));
    QVERIFY(h.windows.wod.frmTLM->Line(0)->toolTip().isEmpty());
    h.Click(h.Wod(), "cmdZero");
    QCOMPARE(h.Line(1), QString::fromStdString(EchoChannelLine("Channel 1", 0.5 + 2e307, "mA")));
    QVERIFY(h.windows.wod.frmTLM->Line(1)->toolTip().isEmpty());
  }

  // A value beyond its channel's limits is marked by its ground and a marker that a grey-scale picture keeps; reloaded
  // limits judge the record on show again, and the line gets back the look it had.
  void aValueBeyondItsLimitsIsMarked() {
    Harness h(3);
    // The panel is created before any limits are set, so its resting background can be read.
    FrmTLM* panel = EnsureWindow(h.windows.wod.frmTLM, [&h] { return new FrmTLM(h.app, h.windows.wod); });
    const QColor restGround = panel->Line(0)->palette().color(QPalette::Window);
    h.state.calibration.gLimits.Set(LimitSource::Wod, 0, ChannelLimits{.redHigh = 200});
    h.state.calibration.gLimits.Set(LimitSource::Wod, 1, ChannelLimits{.yellowHigh = 204, .redHigh = 300});
    h.state.calibration.gLimits.Set(LimitSource::Wod, 2, ChannelLimits{.yellowLow = 0, .yellowHigh = 300});
    h.Click(h.Wod(), "cmdEnd");  // 202.5, 204.5, 206.5
    QLabel* red = panel->Line(0);
    QCOMPARE(red->text(), Converted(0, 101) + QStringLiteral(" \u25B2\u25B2"));
    QCOMPARE(red->toolTip(), QStringLiteral("red-high (limits: red-high 200)"));
    QCOMPARE(red->palette().color(QPalette::Window), kRedGround);
    const auto grey = [](QLabel* l, QPalette::ColorRole role) { return qGray(l->palette().color(role).rgb()); };
    // The ground and the text must differ by more than 128 grey levels, so the mark survives a
    // grey-scale picture.
    QVERIFY(std::abs(grey(red, QPalette::Window) - grey(red, QPalette::WindowText)) > 128);
    QCOMPARE(h.Line(1), Converted(1, 102) + QStringLiteral(" \u25B2"));
    QCOMPARE(panel->Line(1)->palette().color(QPalette::Window), kYellowGround);
    QCOMPARE(h.Line(2), Converted(2, 103));
    QCOMPARE(panel->Line(2)->toolTip(), QStringLiteral("ok (limits: yellow-low 0, yellow-high 300)"));
    QCOMPARE(panel->Line(2)->palette().color(QPalette::Window), restGround);
    // Raw counts are not on the limits' scale: the raw display judges none.
    h.Click(panel, "cmdToggle");
    h.Click(h.Wod(), "cmdEnd");
    QCOMPARE(h.Line(0), Raw(0, 101));
    QCOMPARE(red->palette().color(QPalette::Window), restGround);
    QVERIFY(red->toolTip().isEmpty());
    h.Click(panel, "cmdToggle");
    h.Click(h.Wod(), "cmdEnd");
    QCOMPARE(red->palette().color(QPalette::Window), kRedGround);

    // Clearing the limits and signalling the change re-judges the record on show without a move.
    // The marker, the tooltip and the red ground all go.
    h.state.calibration.gLimits = LimitsTable{};
    emit h.app.dataEvents.limitsChanged();
    QCOMPARE(red->text(), Converted(0, 101));
    QVERIFY(red->toolTip().isEmpty());
    QCOMPARE(red->palette().color(QPalette::Window), restGround);
    QVERIFY(red->autoFillBackground());
    QVERIFY(!panel->Line(3)->autoFillBackground());
  }

  void fewerChannelsLeaveTheRestAsTheyWere() {
    Harness h(10);
    h.Click(h.Wod(), "cmdZero");
    h.Load(3);
    h.Click(h.Wod(), "cmdEnd");
    QCOMPARE(h.Line(2), Converted(2, 103));
    QCOMPARE(h.Line(3), Converted(3, 4));
    QCOMPARE(h.Line(9), Converted(9, 10));
    QCOMPARE(h.Line(10), QStringLiteral("---"));
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::EchoPanelWindowTest)
#include "echo_panel_window_test.moc"
