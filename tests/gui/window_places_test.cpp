// Windows come back where they were left, on a screen even when the one they
// were left on is gone. Driven offscreen, whose one screen is 800 x 600.
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <climits>

#include "app/program_windows.h"
#include "gui_test_registry.h"
#include "test_support.h"
#include "tlm/gui/frm_debug.h"
#include "ui/app_context.h"
#include "ui/window_places.h"
#include "wod/gui/frm_tlm.h"

namespace pindaro {
namespace {

struct Run {
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};
  WindowPlaces places;
  Run() { qApp->installEventFilter(&places); }
  ~Run() { testing::DeleteAllWindows(); }

  FrmDebug* Debug() { return ShowDebugScreen(windows.tlm); }
  void Discard(QWidget* window) {
    window->close();
    delete window;
  }
};

const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024);

class WindowPlacesTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QSettings().clear(); }

  void placeOnScreens_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QList<QRect>>("areas");  // the primary first
    QTest::addColumn<QRect>("placed");
    const QList<QRect> one{kLeft}, two{kLeft, kRight};
    // clang-format off
    QTest::newRow("on its screen") << QRect(100, 100, 400, 300) << one << QRect(100, 100, 400, 300);
    QTest::newRow("half off, title bar in reach") << QRect(1700, 900, 400, 300) << one << QRect(1700, 900, 400, 300);
    QTest::newRow("on the second screen") << QRect(2500, 600, 400, 300) << two << QRect(2500, 600, 400, 300);
    QTest::newRow("across both screens") << QRect(1800, 10, 400, 300) << two << QRect(1800, 10, 400, 300);
    QTest::newRow("just enough title bar to grip") << QRect(1856, 100, 400, 300) << one << QRect(1856, 100, 400, 300);
    QTest::newRow("too little title bar to grip") << QRect(1880, 100, 400, 300) << one << QRect(1520, 100, 400, 300);
    QTest::newRow("title bar above the top") << QRect(100, -200, 400, 300) << one << QRect(100, 0, 400, 300);
    QTest::newRow("on a screen since unplugged") << QRect(2500, 600, 400, 300) << one << QRect(1520, 600, 400, 300);
    QTest::newRow("far left of both: the nearest") << QRect(-5000, 500, 400, 300) << two << QRect(0, 500, 400, 300);
    QTest::newRow("far right of both: the nearest") << QRect(9000, 2000, 400, 300) << two << QRect(2800, 724, 400, 300);
    QTest::newRow("larger than the screen it lands on") << QRect(4000, 4000, 2500, 1500) << one << QRect(0, 0, 1920, 1080);
    QTest::newRow("title bar above both: the one it overlaps most") << QRect(1800, -100, 400, 300) << two << QRect(1920, 0, 400, 300);
    QTest::newRow("larger than both together, title bar in reach") << QRect(0, 0, 5000, 3000) << two << QRect(0, 0, 1920, 1080);
    QTest::newRow("as far and large as numbers go") << QRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX) << one << QRect(0, 0, 1920, 1080);
    QTest::newRow("no screen to go by") << QRect(4000, 4000, 400, 300) << QList<QRect>{} << QRect(4000, 4000, 400, 300);
    // clang-format on
  }
  void placeOnScreens() {
    QFETCH(QRect, frame);
    QFETCH(QList<QRect>, areas);
    QFETCH(QRect, placed);
    QCOMPARE(PlaceOnScreens(frame, areas), placed);
  }

  // Left, discarded, made anew: the same place and size; a window of another
  // name does not take it.
  void aWindowComesBackWhereItWasLeft() {
    Run run;
    FrmDebug* debug = run.Debug();
    QVERIFY(!HasRestoredPlace(debug));
    debug->move(123, 77);
    debug->resize(500, 400);
    run.Discard(debug);
    QVERIFY(QSettings().contains(WindowPlaces::Key(QStringLiteral("frmDebug")) + QStringLiteral("/place")));

    debug = run.Debug();
    QVERIFY(HasRestoredPlace(debug));
    QCOMPARE(debug->pos(), QPoint(123, 77));
    QCOMPARE(debug->size(), QSize(500, 400));
    // Moved after it came back, it stays where the user put it when shown
    // again.
    debug->hide();
    debug->move(40, 30);
    debug->show();
    QCOMPARE(debug->pos(), QPoint(40, 30));
  }

  // Minimised when it went out of sight (at Exit, say), it comes back where
  // it stood before.
  void aMinimisedWindowComesBackWhereItStood() {
    Run run;
    FrmDebug* debug = run.Debug();
    debug->move(123, 77);
    debug->resize(500, 400);
    debug->showMinimized();
    QVERIFY(debug->isMinimized());
    run.Discard(debug);

    debug = run.Debug();
    QCOMPARE(debug->pos(), QPoint(123, 77));
    QCOMPARE(debug->size(), QSize(500, 400));
  }

  // A place no screen could give (a damaged settings file): the window comes
  // up on the screen and no larger than it, at once.
  void aHugeKeptPlaceComesBackOnTheScreen() {
    Run run;
    QSettings().setValue(WindowPlaces::Key(QStringLiteral("frmDebug")) + QStringLiteral("/place"),
                         QRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    FrmDebug* debug = run.Debug();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(
        area.contains(debug->frameGeometry()),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(debug->x()).arg(debug->y()).arg(debug->width()).arg(debug->height())));
  }

  // The Echo TLM panel centres itself on its first show, unless it was left
  // somewhere.
  void aPlaceLeftBeatsAWindowsOwnFirstPlace() {
    Run run;
    auto* panel = new FrmTLM(run.app, run.windows.wod);
    panel->show();
    const QRect area = panel->screen()->availableGeometry();
    QVERIFY((panel->geometry().center() - area.center()).manhattanLength() <= 4);
    panel->move(10, 20);
    run.Discard(panel);

    panel = new FrmTLM(run.app, run.windows.wod);
    panel->show();
    QCOMPARE(panel->pos(), QPoint(10, 20));
    run.Discard(panel);
  }

  // Left on a screen that is gone: back wholly on the one there is.
  void aPlaceOffEveryScreenComesBackOnOne() {
    Run run;
    QSettings().setValue(WindowPlaces::Key(QStringLiteral("frmDebug")) + QStringLiteral("/place"),
                         QRect(5000, 4000, 400, 300));
    FrmDebug* debug = run.Debug();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(
        area.contains(debug->frameGeometry()),
        qPrintable(
            QStringLiteral("%1,%2 %3x%4").arg(debug->x()).arg(debug->y()).arg(debug->width()).arg(debug->height())));
    QCOMPARE(debug->size(), QSize(400, 300));
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::WindowPlacesTest)
#include "window_places_test.moc"
