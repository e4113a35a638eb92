// A named pipe or a folder chosen in an open dialog is refused with the
// reader's message before anything opens it: opening a pipe would wait for a
// writer and hold every window. Driven offscreen with scripted dialogs.
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>

#include "gui_test_registry.h"
#include "tlm_window_harness.h"

namespace pindaro {
namespace {

using namespace testing_tlm;

// Ends the test program, failing it, should a load wait for ever after all.
class HangGuard {
 public:
  HangGuard() { ::alarm(20); }
  ~HangGuard() { ::alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// What the user sees of the loaded data, to compare before and after.
QStringList Looks(const Harness& h) {
  QStringList s{QString::number(h.state.loaded.gRecordCount()), QString::fromStdString(h.state.loaded.gInputFileName),
                QString::number(int(h.state.loaded.gLoadedKind))};
  if (h.windows.tlm.frmTLMData)
    for (const char* l : {"lblInputFileName", "lblReadCount", "lblPos", "lblTime", "lblTemp"}) s << h.Text(l);
  if (h.windows.wod.frmWODFile)
    for (const char* l : {"lblStart", "lblReadCount", "lblPos", "lblTime"})
      s << h.windows.wod.frmWODFile->Label(l)->text();
  return s;
}

class PipesAndFoldersTest : public QObject {
  Q_OBJECT

 private slots:
  void pipeOrFolderIsRefusedUnopened_data() {
    QTest::addColumn<bool>("wod");          // chosen with "Open WOD File", else "Open TLM Data File"
    QTest::addColumn<bool>("pipe");         // a named pipe, else a folder
    QTest::addColumn<int>("loadedBefore");  // 0 nothing, 1 a capture, 2 a WOD file
    QTest::addColumn<QString>("text");      // {f}: the path
    const QString tlmPipe = QStringLiteral("Cannot read the TLM capture file {f}:\nIs a named pipe, not a file.");
    const QString wodPipe = QStringLiteral("Cannot read the WOD file {f}:\nIs a named pipe, not a file.");
    QTest::newRow("TLM, pipe") << false << true << 0 << tlmPipe;
    QTest::newRow("TLM, pipe after a capture") << false << true << 1 << tlmPipe;
    QTest::newRow("TLM, folder after a capture")
        << false << false << 1 << "Cannot read the TLM capture file {f}:\nIs a directory.";
    QTest::newRow("WOD, pipe") << true << true << 0 << wodPipe;
    QTest::newRow("WOD, pipe after a WOD file") << true << true << 2 << wodPipe;
    QTest::newRow("WOD, pipe after a capture") << true << true << 1 << wodPipe;
    QTest::newRow("WOD, folder after a WOD file")
        << true << false << 2 << "Cannot read the WOD file {f}:\nIs a directory.";
  }
  void pipeOrFolderIsRefusedUnopened() {
    QFETCH(bool, wod);
    QFETCH(bool, pipe);
    QFETCH(int, loadedBefore);
    QFETCH(QString, text);
    Harness h;
    h.state.calibration.gCoeffLoaded = true;
    if (loadedBefore == 1) h.Load(Counting(4));
    if (loadedBefore == 2) {
      OpenWodPath(h.app, h.windows.wod, h.WriteWod(12).toStdString());
      testing::WaitForLoad(h.app);
    }
    QVERIFY(h.fake.messages.shown.empty());
    const QStringList before = Looks(h);
    const bool dataLoaded = h.state.loaded.gDataLoaded;

    const QString path = h.dir.filePath(QStringLiteral("chosen"));
    if (pipe) {
      QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    } else {
      QVERIFY(QDir().mkdir(path));
    }
    h.fake.fileDialog.answers.push_back(path);
    {
      const HangGuard guard;
      wod ? OpenWodFile(h.app, h.windows.wod) : OpenTlmFile(h.app, h.windows.tlm);
      testing::WaitForLoad(h.app);
    }

    QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
    const UserMessage& m = h.fake.messages.shown[0];
    QCOMPARE(QString::fromStdString(m.text), QString(text).replace(QStringLiteral("{f}"), path));
    QCOMPARE(m.title, std::string(wod ? "WOD File Read Error" : "TLM File Read Error"));
    QCOMPARE(m.icon, MessageIcon::Error);
    QCOMPARE(Looks(h), before);
    QCOMPARE(h.state.loaded.gDataLoaded, dataLoaded);
    if (loadedBefore == 0) {
      QVERIFY(!h.windows.tlm.frmTLMData);
      QVERIFY(!h.windows.wod.frmWODFile);
    }
    QVERIFY(!h.app.busy.Loading());
    // The dialog offers the name again next time, as after any choice.
    QCOMPARE(QString::fromStdString(h.app.cdDataFile.fileName), path);
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::PipesAndFoldersTest)
#include "pipes_and_folders_test.moc"
