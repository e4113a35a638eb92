// The Gauges window: the channels chosen are kept across runs, and the gauges
// follow the moves of both navigation windows and, while listening, the
// newest frames, showing a RUDAK value its unit's newest frame lacks as old.
#include <QDialog>
#include <QListWidget>
#include <QSettings>
#include <QStandardPaths>

#include "../core/loopback_tnc.h"
#include "gauge/gui/frm_gauges.h"
#include "gauge/gui/gauge_view.h"
#include "gui_test_registry.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm_window_harness.h"

namespace pindaro {
namespace {

using namespace testing_tlm;

void Remember(const QStringList& keys) { QSettings().setValue(QString::fromLatin1(kGaugeChannelsSetting), keys); }

QStringList Shown(const FrmGauges* w) {
  QStringList keys;
  for (const GaugeState& g : w->Board().gauges()) keys << QString::fromStdString(GaugeChannelKey(g.channel));
  return keys;
}

const GaugeState& Gauge(const FrmGauges* w, int i) { return w->Board().gauges()[static_cast<std::size_t>(i)]; }

// A WOD file of `records` records of ids 0 and 3, reading k and 100 - k.
QString WriteWod(Harness& h, int records) {
  QByteArray wod;
  for (int i = 0; i < 4; ++i) wod.append(static_cast<char>((kT0 >> (8 * i)) & 0xFF));
  wod.append("\0\0\0\0\x3c\0\x02\0\x03", 9);
  for (int k = 0; k < records; ++k) {
    wod.append(static_cast<char>(k));
    wod.append('\0');
    wod.append(static_cast<char>(100 - k));
    wod.append('\0');
  }
  const QString path = h.dir.filePath(QStringLiteral("gauged.wod"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(wod) != wod.size()) qFatal("cannot write the WOD file");
  return path;
}

void CalibrateWod(Harness& h) {
  for (int r = 0; r < 4; ++r) {
    CoeffRecord& row = h.state.calibration.gCoeff[static_cast<std::size_t>(r)];
    row.Description = "Echo " + std::to_string(r);
    row.CoefB = 1;
    row.Units = "V";
  }
  h.state.calibration.gCoeffCount = 4;
}

class GaugesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("pindaro-gauges-test"));
    QSettings().clear();
  }

  // Nothing chosen yet: the list opens over the window. What is ticked there
  // is shown, kept, and shown again by the next run's window.
  void theChosenChannelsAreKeptAcrossRuns() {
    {
      Harness h;
      CalibrateWod(h);
      FrmGauges* w = ShowGauges(h.app, h.windows.gauges);
      auto* dialog = w->findChild<QDialog*>(QStringLiteral("frmGaugeChannels"));
      QVERIFY(dialog && dialog->isVisible());
      auto* list = dialog->findChild<QListWidget*>(QStringLiteral("lstChannels"));
      QCOMPARE(list->item(0)->text(), QStringLiteral("WOD 0 (0)  Echo 0"));
      for (int r = 0; r < list->count(); ++r) {
        const QString key = list->item(r)->data(Qt::UserRole).toString();
        if (key == QStringLiteral("B:26") || key == QStringLiteral("WOD:3")) list->item(r)->setCheckState(Qt::Checked);
      }
      dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
      QCOMPARE(Shown(w), (QStringList{QStringLiteral("WOD:3"), QStringLiteral("B:26")}));
      w->close();
    }
    {
      Harness h;
      FrmGauges* w = ShowGauges(h.app, h.windows.gauges);
      QVERIFY(!w->findChild<QDialog*>(QStringLiteral("frmGaugeChannels")));
      QCOMPARE(Shown(w), (QStringList{QStringLiteral("WOD:3"), QStringLiteral("B:26")}));
      w->close();
    }
    // Keys that name no channel, and a channel twice, are passed over.
    Remember({QStringLiteral("A:5"), QStringLiteral("A:63"), QStringLiteral("bogus"), QStringLiteral("A:5")});
    QCOMPARE(RememberedGaugeChannels(), (std::vector<GaugeChannel>{{LimitSource::A, 5}}));
  }

  // The WOD Data File window's moves and the Rudak Telemetry Data window's
  // moves each put their record or frame on the gauges.
  void theGaugesFollowBothWindowsMoves() {
    Harness h;
    CalibrateWod(h);
    Remember({QStringLiteral("WOD:3"), QStringLiteral("A:5"), QStringLiteral("A:6")});
    h.state.calibration.gLimits.Set(LimitSource::Wod, 3, ChannelLimits{.redLow = 98});
    OpenWodPath(h.app, h.windows.wod, WriteWod(h, 30).toStdString());
    testing::WaitForLoad(h.app);
    FrmGauges* w = ShowGauges(h.app, h.windows.gauges);
    FrmWODFile* wod = h.windows.wod.frmWODFile ? h.windows.wod.frmWODFile.data() : AddWodWindow(h);
    const long paintsBefore = w->View()->PaintCount();
    for (int k = 0; k < 3; ++k) wod->findChild<QPushButton*>(QStringLiteral("cmdFwd"))->click();
    const std::int32_t record = h.state.cursor.gCurrentRecord;
    QCOMPARE(Gauge(w, 0).value, 100.0 - record);
    QCOMPARE(Gauge(w, 0).level, record > 2 ? LimitLevel::RedLow : LimitLevel::Ok);
    QCOMPARE(Gauge(w, 0).trend.size(), static_cast<std::size_t>(record + 1));
    QVERIFY(!Gauge(w, 1).inData);
    w->show();
    QTRY_VERIFY(w->View()->PaintCount() > paintsBefore);

    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}, {6, 0, 1}})},
            {"RUDAKA", Payload(kT0 + 60, {{5, 0, 20}})},
            {"RUDAKB", Payload(kT0 + 90, {{5, 0, 7}})}});
    QVERIFY(!Gauge(w, 0).inData && Gauge(w, 1).inData);
    QVERIFY(!Gauge(w, 1).value);
    ShowTlmDataWindow(h.app, h.windows.tlm);
    h.Click("cmdFwd");
    QCOMPARE(Gauge(w, 1).value, 10.0);
    QVERIFY(!Gauge(w, 2).old);
    h.Click("cmdFwd");
    h.Click("cmdFwd");
    QCOMPARE(Gauge(w, 1).value, 20.0);
    QVERIFY(Gauge(w, 2).old);
    QCOMPARE(QString::fromStdString(Gauge(w, 2).age), QStringLiteral("1 min old"));
    h.Click("cmdZero");
    QVERIFY(!Gauge(w, 2).old);
    QCOMPARE(Gauge(w, 1).value, 10.0);

    // The grid reflows with the width, and the picture is kept as the graph's is.
    w->resize(GaugeView::kCellWidth * 3 + 40, 400);
    QTRY_COMPARE(w->View()->Columns(), 3);
    QCOMPARE(w->View()->CellRect(2).top(), 0);
    w->resize(GaugeView::kCellWidth * 2 + 40, 400);
    QTRY_COMPARE(w->View()->Columns(), 2);
    QCOMPARE(w->View()->CellRect(2).top(), GaugeView::kCellHeight);
    const QString picture = h.dir.filePath(QStringLiteral("gauges"));
    h.fake.fileDialog.answers.push_back(picture);
    w->findChild<QAction*>(QStringLiteral("mnuSaveImage"))->trigger();
    QImage saved(picture + QStringLiteral(".png"));
    QCOMPARE(saved.size(), w->View()->size());
  }

  // A load leaves no record or frame on show until the first move: the
  // gauges show no frame of the new capture at the index the WOD file's
  // record left, as the Rudak Telemetry Data window shows none ("-").
  void aLoadAfterAMoveLeavesNoFrameOnShowInTheGauges() {
    Harness h;
    CalibrateWod(h);
    Remember({QStringLiteral("WOD:3"), QStringLiteral("A:5")});
    OpenWodPath(h.app, h.windows.wod, WriteWod(h, 30).toStdString());
    testing::WaitForLoad(h.app);
    FrmGauges* w = ShowGauges(h.app, h.windows.gauges);
    // The first window fits on the screen, whatever the screen.
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY2(screen.contains(w->frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                 .arg(w->frameGeometry().width())
                                                                 .arg(w->frameGeometry().height())
                                                                 .arg(screen.width())
                                                                 .arg(screen.height())));
    FrmWODFile* wod = h.windows.wod.frmWODFile ? h.windows.wod.frmWODFile.data() : AddWodWindow(h);
    for (int k = 0; k < 3; ++k) wod->findChild<QPushButton*>(QStringLiteral("cmdFwd"))->click();
    QVERIFY(h.state.cursor.gCurrentRecord >= 2);
    QVERIFY(Gauge(w, 0).value);

    h.Load({{"RUDAKA", Payload(kT0, {{5, 0, 10}})}, {"RUDAKA", Payload(kT0 + 60, {{5, 0, 20}})},
            {"RUDAKA", Payload(kT0 + 120, {{5, 0, 30}})}, {"RUDAKA", Payload(kT0 + 180, {{5, 0, 40}})}});
    QCOMPARE(h.Pos(), QStringLiteral("-"));
    QVERIFY(Gauge(w, 1).inData);
    QVERIFY(!Gauge(w, 1).value && !Gauge(w, 1).old);
    // A change of the channels shows nothing either; the first move does.
    w->SetChannels({{LimitSource::A, 5}});
    QVERIFY(!Gauge(w, 0).value);
    h.Click("cmdFwd");
    QCOMPARE(Gauge(w, 0).value, 10.0);
  }

  // While listening the gauges show the newest frames, wherever the user
  // steps in the Rudak Telemetry Data window.
  void whileListeningTheGaugesFollowTheNewestFrames() {
    Harness h;
    Remember({QStringLiteral("A:1")});
    FrmGauges* w = ShowGauges(h.app, h.windows.gauges);
    testing::LoopbackTnc tnc;
    RecordPacing pacing;
    pacing.connectTimeoutMs = 2000;
    StartListening(h.app, h.windows.tlm, tnc.Address(), h.dir.filePath(QStringLiteral("pass.kiss")).toStdString(),
                   pacing);
    FileHandle tncEnd = tnc.Accept();
    QVERIFY(testing::SendAll(tncEnd.get(), Capture(Counting(5)).toStdString()));
    QTRY_COMPARE(Gauge(w, 0).value, 4.0);
    QCOMPARE(Gauge(w, 0).dataHi, 4.0);
    ShowTlmDataWindow(h.app, h.windows.tlm);
    h.Click("cmdZero");
    QCOMPARE(Gauge(w, 0).value, 4.0);
    QVERIFY(testing::SendAll(tncEnd.get(), Capture(Counting(8)).mid(1).toStdString()));
    QTRY_COMPARE(Gauge(w, 0).value, 7.0);
    QCOMPARE(Gauge(w, 0).trend.size(), std::size_t{13});
    StopListening(h.windows.tlm);
    QTRY_VERIFY(!Listening(h.windows.tlm));
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::GaugesTest)
#include "gauges_test.moc"
