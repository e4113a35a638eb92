// The real platform pieces: the help viewer (with a scripted message service),
// the message box's place and the dialog filter conversion.
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "gui_test_registry.h"
#include "test_support.h"
#include "ui/platform/qt_platform.h"

using namespace pindaro;

// Qt Test runs each private slot as a separate test case, and a slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  void missingHelpFileIsReportedWithItsPath() {
    QTemporaryDir dir;
    // The temporary directory starts empty, so no file exists at `path`: ShowHelp must report a
    // single error naming that path, and it must leave no viewer behind.
    const QString path = dir.filePath(QStringLiteral("Pindaro.hlp"));
    testing::RecordingMessages messages;
    QtHelpService help(messages);
    help.ShowHelp(nullptr, path, HelpService::kHelpContents);
    QCOMPARE(messages.shown.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(messages.shown[0].text).contains(path));
    QCOMPARE(messages.shown[0].title, std::string("Pindaro Help"));
    QCOMPARE(messages.shown[0].icon, MessageIcon::Error);
    QVERIFY(!help.viewer());
  }

  // The start-up's message comes before the main window is on screen: it
  // must not land in the screen's corner where that window would be.
  void messageOverAHiddenWindowIsCentredOnTheScreen() {
    QMainWindow hidden;
    hidden.setGeometry(0, 0, 300, 200);
    QRect shownAt;
    // The zero-delay timer fires only once an event loop runs, which is inside the modal box's own
    // loop. It records where the box sits and accepts it, so ShowMessage can return.
    QTimer::singleShot(0, [&shownAt] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shownAt = box->frameGeometry();
        box->accept();
      }
    });
    QtMessageService messages;
    messages.ShowMessage(&hidden, UserMessage{"text", "title", MessageIcon::Error});
    QVERIFY(shownAt.isValid());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred means the box's middle lies within two pixels of the available screen area's middle
    // on each axis.
    QVERIFY2(
        qAbs(shownAt.center().x() - screen.center().x()) <= 2 && qAbs(shownAt.center().y() - screen.center().y()) <= 2,
        qPrintable(QStringLiteral("box at %1,%2").arg(shownAt.x()).arg(shownAt.y())));
  }

  void bundledHelpFileOpensInOneViewer() {
    // The test fails early if the bundled help file is not in the build's binary directory.
    const QString path = QStringLiteral(PINDARO_BIN_DIR "/Pindaro.hlp");
    QVERIFY(QFile::exists(path));
    testing::RecordingMessages messages;
    QtHelpService help(messages);
    help.ShowHelp(nullptr, path, HelpService::kHelpContents);
    QVERIFY(messages.shown.empty());
    // A QPointer turns null if its widget is destroyed, so the comparison after the second request
    // also catches a viewer that was replaced.
    QPointer<HelpWindow> viewer = help.viewer();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->objectName(), QStringLiteral("helpViewer"));
    // Read as HTML despite its extension, with its contents and the topics
    // users ask about.
    const QString text = viewer->browser()->toPlainText();
    for (const char* topic : {"Contents", "Number of Channels", "NOTES", "pindaro-cli export FILE..."})
      QVERIFY2(text.contains(QString::fromLatin1(topic)), topic);
    // A literal tag in the plain text would mean the markup was shown as text rather than
    // rendered.
    QVERIFY(!text.contains(QStringLiteral("<h2>")));

    help.ShowHelp(nullptr, path, HelpService::kHelpContents);
    QCOMPARE(help.viewer(), viewer.data());
    // Deleting the viewer here means no window from this slot remains open for the next one.
    delete viewer.data();
  }

  void dialogFiltersBecomeQtFilters_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("qt");
    // The dialog pattern "*.*" becomes Qt's "*". In "several patterns", the label has no
    // parentheses, so the patterns separated by ";" are joined by spaces inside parentheses after
    // it, and separate pairs are joined by ";;".
    QTest::newRow("all files match names without an extension too")
        << QStringLiteral("All Files (*.*)|*.*") << QStringLiteral("All Files (*)");
    QTest::newRow("one pattern") << QStringLiteral("Text Files (*.CSV)|*.CSV") << QStringLiteral("Text Files (*.CSV)");
    QTest::newRow("two pairs") << QStringLiteral("A (*.x)|*.x|B (*.y)|*.y") << QStringLiteral("A (*.x);;B (*.y)");
    QTest::newRow("several patterns") << QStringLiteral("Data|*.wod;*.kiss") << QStringLiteral("Data (*.wod *.kiss)");
    QTest::newRow("empty") << QString() << QString();
  }
  void dialogFiltersBecomeQtFilters() {
    QFETCH(QString, dialog);
    QFETCH(QString, qt);
    QCOMPARE(QtFilterFromDialogFilter(dialog.toStdString()), qt);
  }
};

// The moc include that follows supplies the Q_OBJECT code for this class, which is defined in a
// .cpp file.
PINDARO_GUI_TEST(HelpTest)
#include "help_test.moc"
