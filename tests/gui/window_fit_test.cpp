// What a window shows fits it, and every window is placed on the screen: the
// main window's state line wraps and the window grows for it, a long path is
// shortened with the whole of it in the tool tip, and a window placed for a
// larger screen comes back inside this one.
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "../core/loopback_tnc.h"
#include "app/frm_pindaro.h"
#include "app/program_windows.h"
#include "gui_test_registry.h"
#include "test_support.h"
#include "tlm/gui/frm_listen.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/window_places.h"
#include "wod/gui/frm_wod_file.h"
#include "wod/gui/wod_windows.h"

namespace pindaro {
namespace {

// Whether `label` shows the whole of `text` on one line.
bool FitsOneLine(const QLabel* label, const QString& text) {
  return label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width();
}

class WindowFitTest : public QObject {
  Q_OBJECT

 private slots:
  // A countdown after a long host name: every word of the state is on show,
  // the window grown for its lines and no wider than it was.
  void theStateLineWrapsAndTheWindowGrowsForIt() {
    QTemporaryDir dir;
    SharedState state;
    testing::FakePlatform fake;
    AppContext app{.state = state, .platform = fake.platform()};
    ProgramWindows windows{app};
    QMainWindow* main = CreateMainWindow(app, windows);  // goes with the other windows
    main->show();
    const int width = main->width();
    const int height = main->height();

    testing::LoopbackTnc tnc;
    RecordPacing pacing;
    pacing.firstPauseMs = 15000;
    StartListening(app, windows.tlm, tnc.Address(), dir.filePath(QStringLiteral("pass.kiss")).toStdString(), pacing);
    tnc.Accept().reset();  // taken and dropped at once: the link waits to try again
    auto* line = main->findChild<QLabel*>(QStringLiteral("lblListenState"));
    QVERIFY(line);
    QTRY_VERIFY2(line->text().contains(QStringLiteral("trying again in 15 s")), qPrintable(line->text()));
    QVERIFY(line->isVisible());
    const auto allShown = [&] {
      const int needed = line->heightForWidth(line->width());
      return line->geometry().right() < main->width() && needed > 0 && needed <= line->height();
    };
    QVERIFY(allShown());
    const int oneSource = main->height();
    QVERIFY(oneSource > height);

    // The source as a long host name would show it.
    windows.tlm.listen.source =
        QStringLiteral("a-rather-long-name-for-the-ground-station-tnc.radio-club.example.org:8001");
    emit windows.tlm.listenChanged();
    QVERIFY2(
        line->text().contains(QStringLiteral("trying again in 1")) && line->text().contains(QStringLiteral(" s\n")),
        qPrintable(line->text()));
    QCOMPARE(main->width(), width);
    QVERIFY(main->height() > oneSource);
    QVERIFY(allShown());

    StopListening(windows.tlm);
    QTRY_VERIFY(!Listening(windows.tlm));
    QVERIFY(allShown());
    testing::DeleteAllWindows();
  }

  void aLongPathIsShortenedWithTheWholeOfItInTheToolTip() {
    SharedState state;
    testing::FakePlatform fake;
    AppContext app{.state = state, .platform = fake.platform()};
    ProgramWindows windows{app};
    FrmTLMData* w = ShowTlmDataWindow(app, windows.tlm);
    const QString path = QStringLiteral("/home/operator/passes/2026/december/echo/pass-20261213T203255Z-aos-los.kiss");
    w->SetInputFileName(path);
    QLabel* label = w->Label("lblInputFileName");
    QCOMPARE(label->toolTip(), path);
    QVERIFY(label->text() != path);
    QVERIFY(FitsOneLine(label, label->text()));
    QVERIFY(label->text().endsWith(QStringLiteral(".kiss")));
    QVERIFY(label->text().startsWith(QStringLiteral("/home")));

    // A short one is shown whole.
    w->SetInputFileName(QStringLiteral("/tmp/a.kiss"));
    QCOMPARE(label->text(), QStringLiteral("/tmp/a.kiss"));
    testing::DeleteAllWindows();
  }

  void aMillionRecordsFitTheWodWindowsCounts() {
    SharedState state;
    testing::FakePlatform fake;
    AppContext app{.state = state, .platform = fake.platform()};
    ProgramWindows windows{app};
    FrmWODFile* w = ShowWindow(windows.wod.frmWODFile, [&] { return new FrmWODFile(app, windows.wod); });
    for (const char* name : {"lblReadCount", "lblWriteCount"})
      QVERIFY2(FitsOneLine(w->Label(name), QStringLiteral("1000000")), name);
    testing::DeleteAllWindows();
  }

  // The Listen dialog left with its buttons past the bottom of the screen
  // (its title bar still in reach, so its place is kept) comes back whole.
  void theListenDialogComesBackWhollyOnTheScreen() {
    SharedState state;
    testing::FakePlatform fake;
    AppContext app{.state = state, .platform = fake.platform()};
    ProgramWindows windows{app};
    WindowPlaces places;
    qApp->installEventFilter(&places);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString key = WindowPlaces::Key(QStringLiteral("frmListen")) + QStringLiteral("/place");
    QSettings().setValue(key, QRect(area.left() + 20, area.bottom() - 60, 376, 176));
    FrmListen* dialog = ShowListenDialog(app, windows.tlm);
    const QRect frame = dialog->frameGeometry();
    QVERIFY2(area.contains(frame),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    qApp->removeEventFilter(&places);
    QSettings().remove(key);
    testing::DeleteAllWindows();
  }

  // Placed for a larger screen, a new window comes back inside this one.
  void aWindowPlacedOffTheScreenComesBackOnIt() {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPoint& placed : {QPoint(area.right() - 100, area.top() + 10), QPoint(area.left() - 300, area.bottom()),
                                 QPoint(area.left() + 10, area.top() + 10)}) {
      QPointer<QMainWindow> holder;
      QMainWindow* w = ShowWindow(holder, [&] {
        auto* window = new QMainWindow;
        window->resize(std::min(719, area.width() - 40), std::min(300, area.height() - 80));
        window->move(placed);
        return window;
      });
      const QRect frame = w->frameGeometry();
      QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 placed at %5,%6")
                                                    .arg(frame.x())
                                                    .arg(frame.y())
                                                    .arg(frame.width())
                                                    .arg(frame.height())
                                                    .arg(placed.x())
                                                    .arg(placed.y())));
      // A place already on the screen is kept.
      if (placed == QPoint(area.left() + 10, area.top() + 10)) QCOMPARE(w->pos(), placed);
      delete w;
    }
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::WindowFitTest)
#include "window_fit_test.moc"
