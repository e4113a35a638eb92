// The Write Tidy File dialog, from the main window's Export menu to the file
// it writes: what it offers for the loaded file, what it writes for the
// choices made, what it refuses, and what it remembers. Driven offscreen with
// scripted dialogs and the test's own settings.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <variant>

#include "app/frm_pindaro.h"
#include "app/program_windows.h"
#include "core/text.h"
#include "export/export_writer.h"
#include "gui_test_registry.h"
#include "test_support.h"
#include "tlm/gui/tlm_commands.h"
#include "ui/app_context.h"
#include "wod/gui/frm_tidy_export.h"
#include "wod/gui/wod_commands.h"
#include "wod/tidy_csv.h"
#include "wod/wod_csv.h"

namespace pindaro {
namespace {

using testing::Golden;
using testing::ReadFile;

// orbit-b.wod holds channels 3, 1C, 0, 7, C8 (no coefficient row) and 5 (a
// description with a comma), and eight records ten seconds apart.
constexpr int kOrbitBIds[] = {0x03, 0x1C, 0x00, 0x07, 0xC8, 0x05};
const QString kOrbitBFirst = QStringLiteral("2011-03-13T07:06:40Z");
const QString kOrbitBLast = QStringLiteral("2011-03-13T07:07:50Z");
const QString kCsvFilter = QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*");
const QString kTsvFilter = QStringLiteral("TSV Files (*.tsv)|*.tsv|All Files (*.*)|*.*");

// One program run with echocoef-test.csv as its coefficient file, in a
// temporary folder that also takes the WOD files and their exports.
struct Run {
  QTemporaryDir dir;
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};
  QWidget* main = nullptr;

  Run() {
    if (!QFile::copy(Golden("echocoef-test.csv"), dir.filePath(QStringLiteral("echocoef.csv"))))
      qFatal("cannot copy the coefficients");
    app.programDir = dir.path();
    app.endProgram = [] {};
    main = CreateMainWindow(app, windows);
    main->show();
  }
  ~Run() { testing::DeleteAllWindows(); }

  // Opens a golden WOD file copied into the run's folder, where its exports go.
  QString Open(const char* name) {
    QString path = dir.filePath(QString::fromLatin1(name));
    if (!QFile::exists(path) && !QFile::copy(Golden(name), path)) qFatal("cannot copy %s", name);
    OpenWodPath(app, windows.wod, path.toStdString());
    testing::WaitForLoad(app);
    return path;
  }
  // The Export menu's item, and the dialog it leaves open.
  FrmTidyExport* Menu() {
    main->findChild<QAction*>(QStringLiteral("mnuTidy"))->trigger();
    return windows.wod.frmTidyExport;
  }
  template <class T>
  T* Get(const char* name) const {
    T* w = windows.wod.frmTidyExport->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QComboBox* Delimiter() const { return Get<QComboBox>("cboDelimiter"); }
  QCheckBox* Raw() const { return Get<QCheckBox>("chkRaw"); }
  QListWidget* Channels() const { return Get<QListWidget>("lstChannels"); }
  QLineEdit* From() const { return Get<QLineEdit>("txtFrom"); }
  QLineEdit* To() const { return Get<QLineEdit>("txtTo"); }
  void Click(const char* button) const { Get<QPushButton>(button)->click(); }

  QStringList Rows() const {
    QStringList rows;
    for (int r = 0; r < Channels()->count(); ++r) rows << Channels()->item(r)->text();
    return rows;
  }
  QList<int> Unticked() const {
    QList<int> rows;
    for (int r = 0; r < Channels()->count(); ++r)
      if (Channels()->item(r)->checkState() != Qt::Checked) rows << r;
    return rows;
  }
  void Untick(const QList<int>& rows) const {
    for (const int r : rows) Channels()->item(r)->setCheckState(Qt::Unchecked);
  }
  // Writes with the choices made, the save dialog answering `output`.
  void Write(const QString& output) {
    fake.fileDialog.answers.push_back(output);
    Click("cmdWrite");
  }
};

}  // namespace

class TidyExportTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The dialog's memory goes to the test's own settings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("pindaro-tidy-test"));
  }
  void init() { QSettings().clear(); }

  // Opened from the menu over a loaded file, the dialog lists its channels in
  // file order, all ticked, and the range of its record times.
  void theDialogStartsAtTheWholeFile_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("eight records") << "orbit-b.wod"
                                   << QStringList{QStringLiteral(" 3  Rx Voltage (mA)"),
                                                  QStringLiteral("1C  Temp Voltage (mA)"),
                                                  QStringLiteral(" 0  Array Panel (mA)"),
                                                  QStringLiteral(" 7  Bus Array (C)"),
                                                  QStringLiteral("C8"),
                                                  QStringLiteral(" 5  Bus Sun, Array (mA)")}
                                   << kOrbitBFirst << kOrbitBLast;
    QTest::newRow("no records: the start time")
        << "orbit-c.wod"
        << QStringList{QStringLiteral(" 0  Array Panel (mA)"), QStringLiteral(" 1  +Tx Panel (deg)"),
                       QStringLiteral(" 2  Panel Sun (C)"), QStringLiteral(" 3  Rx Voltage (mA)"),
                       QStringLiteral(" 4  Current Tx (C)")}
        << "1969-12-31T23:59:59Z"
        << "1969-12-31T23:59:59Z";
  }
  void theDialogStartsAtTheWholeFile() {
    QFETCH(QString, file);
    QFETCH(QStringList, rows);
    QFETCH(QString, from);
    QFETCH(QString, to);
    Run run;
    run.Open(file.toLatin1().constData());
    FrmTidyExport* dialog = run.Menu();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Write Tidy File"));
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->parentWidget(), run.main);
    QStringList delimiters;
    for (int i = 0; i < run.Delimiter()->count(); ++i) delimiters << run.Delimiter()->itemText(i);
    QCOMPARE(delimiters, (QStringList{QStringLiteral("Comma"), QStringLiteral("Semicolon"), QStringLiteral("Tab")}));
    QCOMPARE(run.Delimiter()->currentText(), QStringLiteral("Comma"));
    QVERIFY(!run.Raw()->isChecked());
    QCOMPARE(run.Rows(), rows);
    QVERIFY(run.Unticked().isEmpty());
    QCOMPARE(run.From()->text(), from);
    QCOMPARE(run.To()->text(), to);
    QVERIFY(run.fake.messages.shown.empty());

    // Every control lies inside the dialog.
    const QRect client = dialog->centralWidget()->rect();
    for (const char* name :
         {"cboDelimiter", "chkRaw", "lstChannels", "cmdAll", "cmdNone", "txtFrom", "txtTo", "cmdWrite", "cmdCancel"})
      QVERIFY2(client.contains(run.Get<QWidget>(name)->geometry()), name);

    // None and All tick the rows for the user.
    run.Click("cmdNone");
    QCOMPARE(run.Unticked().size(), rows.size());
    run.Click("cmdAll");
    QVERIFY(run.Unticked().isEmpty());
  }

  // The file written is byte for byte the tidy export of the same options,
  // in the file the save dialog answers; it proposes the export's own name.
  void writesTheExportOfTheChoices_data() {
    QTest::addColumn<int>("delimiter");  // Comma, Semicolon, Tab
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QList<int>>("unticked");  // rows
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("proposed");  // after the WOD file's path
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("records");
    QTest::newRow("semicolon, raw, two left out, narrowed") << 1 << true << QList<int>{2, 4} << "2011-03-13T07:07:00Z"
                                                            << "2011-03-13T07:07:30Z"
                                                            << ".tidy.csv" << kCsvFilter << 4;
    QTest::newRow("tab, everything") << 2 << false << QList<int>{} << kOrbitBFirst << kOrbitBLast << ".tidy.tsv"
                                     << kTsvFilter << 8;
    QTest::newRow("comma, the channel without coefficients, one record")
        << 0 << false << QList<int>{0, 1, 2, 3, 5} << "2011-03-13T07:07:10Z"
        << "2011-03-13T07:07:10Z"
        << ".tidy.csv" << kCsvFilter << 1;
  }
  void writesTheExportOfTheChoices() {
    QFETCH(int, delimiter);
    QFETCH(bool, raw);
    QFETCH(QList<int>, unticked);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);
    QFETCH(int, records);
    Run run;
    const QString wod = run.Open("orbit-b.wod");
    run.Menu();
    run.Delimiter()->setCurrentIndex(delimiter);
    run.Raw()->setChecked(raw);
    run.Untick(unticked);
    run.From()->setText(from);
    run.To()->setText(to);
    const QString output = run.dir.filePath(QStringLiteral("chosen") + proposed);
    run.Write(output);

    QCOMPARE(run.fake.fileDialog.asked.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(run.fake.fileDialog.asked[0].fileName), wod + proposed);
    QCOMPARE(QString::fromStdString(run.fake.fileDialog.asked[0].filter), filter);
    QVERIFY(run.fake.messages.shown.empty());
    QVERIFY(run.windows.wod.frmTidyExport.isNull());

    TidyOptions expected{.delimiter = ",;\t"[delimiter], .raw = raw};
    for (int r = 0; r < static_cast<int>(std::size(kOrbitBIds)); ++r)
      if (!unticked.isEmpty() && !unticked.contains(r)) expected.channels.push_back(kOrbitBIds[r]);
    expected.from = ParseIsoUtc(from.toStdString());
    expected.to = ParseIsoUtc(to.toStdString());
    auto content = TidyCsvContent(run.state, expected);
    QVERIFY(std::holds_alternative<ExportContent>(content));
    const std::string text = ExportText(std::get<ExportContent>(content));
    const QByteArray written = ReadFile(output);
    QCOMPARE(written, QByteArray::fromStdString(text));
    QCOMPARE(written.count("\r\n"), 1 + records);
    QVERIFY(!QFile::exists(wod + proposed));
  }

  // What cannot be written is said, the dialog stays open and no file is
  // written; a cancelled save dialog says nothing.
  void refusesWhatItCannotWrite_data() {
    QTest::addColumn<QString>("from");  // empty: as offered
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("noneTicked");
    QTest::addColumn<QString>("answer");   // the save dialog's: "" cancels, "{wod}" the WOD file
    QTest::addColumn<QString>("message");  // "{wod}" the WOD file's path
    QTest::addColumn<int>("asked");        // save dialogs shown
    const QString timeLike = QStringLiteral(" is not a time like 2001-09-09T01:46:40Z");
    QTest::newRow("from is not a time") << "yesterday"
                                        << "" << false << "" << QStringLiteral("From: \"yesterday\"") + timeLike << 0;
    QTest::newRow("to without its Z") << ""
                                      << "2011-03-13T07:07:50" << false << ""
                                      << QStringLiteral("To: \"2011-03-13T07:07:50\"") + timeLike << 0;
    QTest::newRow("from after to") << kOrbitBLast << kOrbitBFirst << false << ""
                                   << "From 2011-03-13T07:07:50Z is later than To 2011-03-13T07:06:40Z." << 0;
    QTest::newRow("no channel ticked") << ""
                                       << "" << true << ""
                                       << "No channel is ticked: tick the channels to write." << 0;
    QTest::newRow("save dialog cancelled") << ""
                                           << "" << false << ""
                                           << "" << 1;
    QTest::newRow("a folder of that name") << ""
                                           << "" << false << "folder"
                                           << "Unable to Open file for Output." << 1;
    QTest::newRow("the WOD file itself") << ""
                                         << "" << false << "{wod}"
                                         << "The tidy file cannot replace the WOD file {wod} it is made from." << 1;
  }
  void refusesWhatItCannotWrite() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, noneTicked);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(int, asked);
    Run run;
    const QString wod = run.Open("orbit-b.wod");
    QVERIFY(QDir(run.dir.path()).mkdir(QStringLiteral("folder")));
    const QStringList before = QDir(run.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    run.Menu();
    if (!from.isEmpty()) run.From()->setText(from);
    if (!to.isEmpty()) run.To()->setText(to);
    if (noneTicked) run.Click("cmdNone");
    run.Write(answer == QStringLiteral("{wod}") ? wod : answer.isEmpty() ? QString() : run.dir.filePath(answer));

    QCOMPARE(run.fake.fileDialog.asked.size(), std::size_t(asked));
    if (message.isEmpty()) {
      QVERIFY(run.fake.messages.shown.empty());
    } else {
      QCOMPARE(run.fake.messages.shown.size(), std::size_t{1});
      QCOMPARE(QString::fromStdString(run.fake.messages.shown[0].text), message.replace(QStringLiteral("{wod}"), wod));
    }
    QVERIFY(run.windows.wod.frmTidyExport && run.windows.wod.frmTidyExport->isVisible());
    QCOMPARE(QDir(run.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(ReadFile(wod), ReadFile(Golden("orbit-b.wod")));
  }

  // A write remembers the delimiter, the raw counts and the channels left out,
  // of this file and of others; the times start at each file's range; Cancel
  // remembers nothing.
  void remembersTheChoicesButNotTheTimes() {
    Run run;
    const QString orbitB = run.Open("orbit-b.wod");
    run.Menu();
    run.Delimiter()->setCurrentIndex(2);
    run.Raw()->setChecked(true);
    run.Untick({1, 4});  // 1C, C8
    run.From()->setText(QStringLiteral("2011-03-13T07:07:00Z"));
    run.Write(orbitB + QStringLiteral(".tidy.tsv"));
    QVERIFY(run.windows.wod.frmTidyExport.isNull());

    run.Menu();
    QCOMPARE(run.Delimiter()->currentText(), QStringLiteral("Tab"));
    QVERIFY(run.Raw()->isChecked());
    QCOMPARE(run.Unticked(), (QList<int>{1, 4}));
    QCOMPARE(run.From()->text(), kOrbitBFirst);
    QCOMPARE(run.To()->text(), kOrbitBLast);
    run.Delimiter()->setCurrentIndex(0);
    run.Raw()->setChecked(false);
    run.Click("cmdCancel");
    QVERIFY(run.windows.wod.frmTidyExport.isNull());

    // Channel 0 left out of another file joins 1C and C8, left out before.
    const QString orbitC = run.Open("orbit-c.wod");
    run.Menu();
    QCOMPARE(run.Delimiter()->currentText(), QStringLiteral("Tab"));
    QVERIFY(run.Unticked().isEmpty());
    run.Untick({0});
    run.Write(orbitC + QStringLiteral(".tidy.tsv"));
    run.Open("orbit-b.wod");
    run.Menu();
    QCOMPARE(run.Unticked(), (QList<int>{1, 2, 4}));
    QVERIFY(run.Raw()->isChecked());
    QVERIFY(run.fake.messages.shown.empty());
  }

  // The menu item refuses as the written export does, and while a load runs.
  void theMenuRefusesWithoutAWodFile_data() {
    QTest::addColumn<int>("setup");  // 0 nothing loaded, 1 a capture loaded, 2 a load running
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing loaded") << 0 << QString::fromStdString(std::string(kNoDataText));
    QTest::newRow("a capture loaded") << 1 << QString::fromStdString(std::string(kNoWodText));
    QTest::newRow("a load running")
        << 2 << "A TLM data file is still being read. Try again when its frames are ready for viewing.";
  }
  void theMenuRefusesWithoutAWodFile() {
    QFETCH(int, setup);
    QFETCH(QString, message);
    Run run;
    if (setup == 1) {
      run.fake.fileDialog.answers.push_back(Golden("capture-a.kiss"));
      OpenTlmFile(run.app, run.windows.tlm);
      testing::WaitForLoad(run.app);
      QVERIFY(run.state.loaded.HasTlmData());
    }
    std::optional<BusyScope> loading;
    if (setup == 2) {
      run.Open("orbit-b.wod");
      loading.emplace(run.app.busy, Busy::Kind::Loading);
    }
    QVERIFY(!run.Menu());
    QCOMPARE(run.fake.messages.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(run.fake.messages.shown[0].text), message);
  }
};

}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::TidyExportTest)
#include "tidy_export_test.moc"
