// The real platform pieces that can run without a modal loop: the help viewer
// (with a scripted message service) and the dialog filter conversion.
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include "ui/platform/qt_platform.h"
#include "test_support.h"

using namespace pindaro;

class HelpTest : public QObject {
  Q_OBJECT

 private slots:
  void missingHelpFileIsReportedWithItsPath() {
    QTemporaryDir dir;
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

  void bundledHelpFileOpensInOneViewer() {
    const QString path = QStringLiteral(PINDARO_BIN_DIR "/Pindaro.hlp");
    QVERIFY(QFile::exists(path));
    testing::RecordingMessages messages;
    QtHelpService help(messages);
    help.ShowHelp(nullptr, path, HelpService::kHelpContents);
    QVERIFY(messages.shown.empty());
    QPointer<HelpWindow> viewer = help.viewer();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->objectName(), QStringLiteral("helpViewer"));
    // Read as HTML despite its extension, with its contents and the topics
    // users ask about.
    const QString text = viewer->browser()->toPlainText();
    for (const char* topic : {"Contents", "Number of Channels", "NOTES", "pindaro-cli export FILE..."})
      QVERIFY2(text.contains(QString::fromLatin1(topic)), topic);
    QVERIFY(!text.contains(QStringLiteral("<h2>")));

    help.ShowHelp(nullptr, path, HelpService::kHelpContents);
    QCOMPARE(help.viewer(), viewer.data());
    delete viewer.data();
  }

  void dialogFiltersBecomeQtFilters_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("qt");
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

QTEST_MAIN(HelpTest)
#include "help_test.moc"
