// The coefficient listing window: its text, its controls and its life cycle.
#include <QAction>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "calibration/coefficients.h"
#include "calibration/gui/frm_coeff_view.h"
#include "gui_test_registry.h"
#include "test_support.h"
#include "ui/app_context.h"

using namespace pindaro;

namespace {

// Short and long channel texts, a description that fills its column, a
// coefficient that overruns its column, an alternate record in between (not
// listed) and a terminator with texts of its own.
constexpr char kCoefficients[] =
    "C0,5,Battery,1.50,1.5E-03,0,0,0,0,V,0,0,end\r\n"
    "C1,28,Fifteen chars!!,-3,0.25,0,0,0,0,C,0,0,end\r\n"
    "C2,128,Alternate,1,2,3,4,5,6,W,0,0,end\r\n"
    "C3,12,Fourteen chars,1234567890123456,7,0,0,0,0,mA,0,0,end\r\n"
    "C4,028,\"Temp, panel\",0,1,0,0,0,0,K,0,0,end\r\n"
    "NOTES,Note1,Note2,a,b,c,d,e,f,U,,,x\r\n"
    "Anything after the terminator is not read\r\n";

// Expected listing, one string per listed row. The alternate record C2 (channel 128) has no row.
// The NOTES terminator's texts form the last row. A description that fills its column runs
// straight into the next value: "Fifteen chars!!" meets "-3" with no space. The overrunning
// coefficient 1234567890123456 meets b's 7, giving 12345678901234567. Channel "028" keeps its
// leading zero, and its row is laid out one column further right.
const QStringList kListing = {
    // clang-format off
    QStringLiteral("Chanl   Description           a              b              c               d             e          f      Units"),
    QStringLiteral("-----   -----------      -----------    -----------    -----------     -----------   -----------  -------    --------"),
    QStringLiteral("5      Battery        1.50            1.5E-03        0                 0            0             0          V"),
    QStringLiteral("28     Fifteen chars!!-3              0.25           0                 0            0             0          C"),
    QStringLiteral("12     Fourteen chars 12345678901234567              0                 0            0             0          mA"),
    QStringLiteral("028     Temp, panel   0               1              0                 0            0             0          K"),
    QStringLiteral("Note1     Note2       a               b              c                 d            e             f          U"),
    // clang-format on
};

// Delivers the pending deferred-delete events, so a window closed with WA_DeleteOnClose is
// destroyed now rather than at the next event loop turn.
void DeletePending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

// All slots share one loaded calibration and one CalibrationWindows. cleanup() destroys the window
// after each slot, so every slot starts with no coefficient window.
class CoeffViewTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  SharedState state_;
  testing::FakePlatform fake_;
  // app_ is built from state_ and fake_, so it must stay declared after both; members are
  // initialised in declaration order.
  AppContext app_{state_, fake_.platform()};
  // Holds the shown window. The tests read it as null once that window has been destroyed.
  CalibrationWindows calibration_;

  // Looks the text box up by object name in the current window, so a window must exist before this
  // is called.
  QPlainTextEdit* Text() { return calibration_.frmCoeffView->findChild<QPlainTextEdit*>(QStringLiteral("txtCoeff")); }

 private slots:
  // Runs once before every slot. It writes the CSV into the temporary directory and loads it into
  // state_, and it expects no error value back. The five C rows are expected to yield a count of
  // 4.
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const QString path = dir_.filePath(QStringLiteral("echocoef.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kCoefficients);
    f.close();
    QVERIFY(!LoadCoefficients(state_.calibration, path.toStdString()).has_value());
    QCOMPARE(state_.calibration.gCoeffCount, 4);
  }

  // When a slot has already closed and destroyed the window, data() is null, and deleting null
  // does nothing.
  void cleanup() { delete calibration_.frmCoeffView.data(); }

  // The last row ends with its line break like every other.
  void listsEveryMainRowLineByLine() {
    ShowCoeffView(app_, calibration_);
    // Every row, the last included, ends with '\n'.
    QCOMPARE(Text()->toPlainText(), kListing.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  }

  void windowAndControls() {
    auto* w = ShowCoeffView(app_, calibration_);
    QCOMPARE(w->objectName(), QStringLiteral("frmCoeffView"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Rudak Coefficients"));
    QVERIFY(w->isVisible());
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    auto* text = Text();
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(QFontInfo(text->font()).fixedPitch());
    // The text box keeps its fixed place and size, and it is also checked against the client area
    // so that no part of the listing is cut off.
    QCOMPARE(text->geometry(), QRect(40, 32, 737, 481));
    // The whole text box lies inside the client area.
    QVERIFY(w->centralWidget()->rect().contains(text->geometry()));
    QCOMPARE(w->findChild<QLabel*>(QStringLiteral("lblRudakCoeff"))->text(), QStringLiteral("Echo"));
    QCOMPARE(w->findChild<QPushButton*>(QStringLiteral("cmdExit"))->text(), QStringLiteral("Exit"));
    QCOMPARE(w->findChild<QAction*>(QStringLiteral("mnuCloseForm"))->text(), QStringLiteral("&Exit"));
  }

  void showingAgainOnlyRaisesIt() {
    auto* first = ShowCoeffView(app_, calibration_);
    // The marker would be overwritten if a second show rebuilt the listing.
    Text()->setPlainText(QStringLiteral("marker"));
    // A second show must return the same window.
    QCOMPARE(ShowCoeffView(app_, calibration_), first);
    QCOMPARE(Text()->toPlainText(), QStringLiteral("marker"));
  }

  // Three ways of closing. The empty string stands for the window's own close(), as the close box
  // does.
  void closingDiscardsAndTheNextShowRebuilds_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Exit button") << QStringLiteral("cmdExit");
    QTest::newRow("Exit menu") << QStringLiteral("mnuCloseForm");
    QTest::newRow("close box") << QString();
  }
  void closingDiscardsAndTheNextShowRebuilds() {
    QFETCH(QString, how);
    auto* w = ShowCoeffView(app_, calibration_);
    Text()->setPlainText(QStringLiteral("marker"));
    if (how == QStringLiteral("cmdExit"))
      w->findChild<QPushButton*>(how)->click();
    else if (how == QStringLiteral("mnuCloseForm"))
      w->findChild<QAction*>(how)->trigger();
    else
      w->close();
    // Without this the window only awaits deletion, and the pointer would still be set.
    DeletePending();
    QVERIFY(calibration_.frmCoeffView.isNull());
    // The fresh window lists the table again, so the marker is gone.
    ShowCoeffView(app_, calibration_);
    QCOMPARE(Text()->toPlainText(), kListing.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  }
};

PINDARO_GUI_TEST(CoeffViewTest)
#include "coeff_view_test.moc"
