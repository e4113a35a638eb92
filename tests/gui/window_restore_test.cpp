// A window the user minimised comes back when a load shows it again: the
// Debug Screen and the Rudak Telemetry Data window with a capture, the WOD
// Data File window with a WOD file. Driven offscreen.
#include "gui_test_registry.h"
#include "tlm_window_harness.h"

namespace pindaro {
namespace {

using namespace testing_tlm;

QWidget* WindowNamed(Harness& h, const QString& name) {
  if (name == QStringLiteral("frmDebug")) return h.windows.tlm.frmDebug.data();
  if (name == QStringLiteral("frmTLMData")) return h.windows.tlm.frmTLMData.data();
  return h.windows.wod.frmWODFile.data();
}

void LoadOfKind(Harness& h, bool wod) {
  if (wod) {
    OpenWodPath(h.app, h.windows.wod, h.WriteWod(12).toStdString());
    testing::WaitForLoad(h.app);
  } else {
    h.Load(Counting(4));
  }
}

class WindowRestoreTest : public QObject {
  Q_OBJECT

 private slots:
  void nextLoadRestoresAMinimisedWindow_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("wod");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("Debug Screen") << "frmDebug" << false << false;
    QTest::newRow("Debug Screen, maximised before") << "frmDebug" << false << true;
    QTest::newRow("Rudak Telemetry Data") << "frmTLMData" << false << false;
    QTest::newRow("WOD Data File") << "frmWODFile" << true << false;
  }
  void nextLoadRestoresAMinimisedWindow() {
    QFETCH(QString, window);
    QFETCH(bool, wod);
    QFETCH(bool, maximised);
    Harness h;
    h.state.calibration.gCoeffLoaded = true;
    LoadOfKind(h, wod);
    QWidget* w = WindowNamed(h, window);
    QVERIFY(w && w->isVisible());
    if (maximised) w->setWindowState(Qt::WindowMaximized);
    w->setWindowState(w->windowState() | Qt::WindowMinimized);
    QVERIFY(w->windowState() & Qt::WindowMinimized);

    LoadOfKind(h, wod);
    QVERIFY(h.fake.messages.shown.empty());
    QCOMPARE(WindowNamed(h, window), w);
    QVERIFY(!(w->windowState() & Qt::WindowMinimized));
    QVERIFY(w->isVisible());
    QCOMPARE(bool(w->windowState() & Qt::WindowMaximized), maximised);
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::WindowRestoreTest)
#include "window_restore_test.moc"
