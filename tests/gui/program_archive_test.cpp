// The program keeps what it opens and hears in the archive, on a thread of its
// own: a WOD file, a capture and a pass, each once; nothing when the user
// turned that off; and an archive that cannot be opened is said once while
// the program goes on working.
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <variant>

#include "../core/loopback_tnc.h"
#include "app/program_archive.h"
#include "archive/archive_writer.h"
#include "archive/sqlite_archive.h"
#include "gui_test_registry.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm_window_harness.h"

namespace pindaro {
namespace {

using namespace testing_tlm;

std::vector<ArchiveSourceSummary> Sources(const QString& path) {
  auto opened = OpenSqliteArchive(path.toStdString());
  if (auto* e = std::get_if<ArchiveError>(&opened)) qFatal("%s", e->text.c_str());
  return std::get<std::vector<ArchiveSourceSummary>>(std::get<std::unique_ptr<ArchiveStore>>(opened)->Sources());
}

class ProgramArchiveTest : public QObject {
  Q_OBJECT

 private:
  // The user's data folder of each harness is its own.
  static QString DataHome(const Harness& h) { return h.dir.filePath(QStringLiteral("data")); }
  static QString DefaultArchive(const Harness& h) { return DataHome(h) + QStringLiteral("/pindaro/archive.sqlite"); }
  static void Begin(const Harness& h) {
    QSettings().clear();
    qputenv("XDG_DATA_HOME", DataHome(h).toLocal8Bit());
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("pindaro-archive-test"));
  }

  // Kept by default in the user's data folder, as the tool keeps it: the WOD
  // file and the capture opened, by their paths, and the frames of a pass
  // under its capture, while the pass goes on.
  void keepsWhatItOpensAndHears() {
    Harness h;
    Begin(h);
    ProgramArchive archive(h.app);
    archive.Apply();
    QVERIFY(archive.writer());
    const QString wod = h.WriteWod(7);
    OpenWodPath(h.app, h.windows.wod, wod.toStdString());
    testing::WaitForLoad(h.app);
    h.Load(Counting(3));
    const QString capture = h.dir.filePath(QStringLiteral("capture%1.kiss").arg(h.files));

    testing::LoopbackTnc tnc;
    const QString pass = h.dir.filePath(QStringLiteral("pass.kiss"));
    StartListening(h.app, h.windows.tlm, tnc.Address(), pass.toStdString());
    FileHandle link = tnc.Accept();
    QVERIFY(link.get() >= 0);
    const QByteArray heard = Capture(Counting(5));
    QVERIFY(testing::SendAll(link.get(), std::string_view(heard.constData(), static_cast<std::size_t>(heard.size()))));
    QTRY_COMPARE_WITH_TIMEOUT(h.state.loaded.gRecordCount(), 5, 20000);
    archive.writer()->WaitIdle();
    const auto sources = Sources(DefaultArchive(h));
    QCOMPARE(sources.size(), std::size_t{3});
    QCOMPARE(sources[0].kind, ArchiveSourceKind::Wod);
    QCOMPARE(QString::fromStdString(sources[0].name), wod);
    QCOMPARE(sources[0].count, 7);
    QCOMPARE(sources[1].kind, ArchiveSourceKind::Capture);
    QCOMPARE(QString::fromStdString(sources[1].name), capture);
    QCOMPARE(sources[1].count, 3);
    QCOMPARE(sources[2].kind, ArchiveSourceKind::Live);
    QCOMPARE(QString::fromStdString(sources[2].name), pass);
    QCOMPARE(sources[2].count, 5);
    StopListening(h.windows.tlm);
    QTRY_VERIFY(!Listening(h.windows.tlm));
    QVERIFY(h.fake.messages.shown.empty());
  }

  // Turned off from the menu, the program keeps nothing; the setting stays.
  void keepingTurnedOffKeepsNothing() {
    Harness h;
    Begin(h);
    ProgramArchive archive(h.app);
    QMenu file;
    archive.AddCommands(&file, nullptr);
    archive.Apply();
    auto* keep = file.findChild<QAction*>(QStringLiteral("mnuKeepArchive"));
    QVERIFY(keep && keep->isChecked());
    keep->trigger();
    QVERIFY(!archive.writer());
    QVERIFY(!KeepArchiveSetting());
    h.Load(Counting(3));
    QCOMPARE(h.state.loaded.gRecordCount(), 3);
    QVERIFY(Sources(DefaultArchive(h)).empty());
    QVERIFY(h.fake.messages.shown.empty());
  }

  // The archive the user chose cannot be opened: said once, however much is
  // opened after, and every file still loads.
  void anArchiveThatCannotBeOpenedIsSaidOnce() {
    struct Case {
      const char* what;
      const char* needs;  // what the message names
    };
    for (const Case& c : {Case{"no archive", "not a Pindaro archive"}, Case{"under a file", "cannot be made"}}) {
      Harness h;
      Begin(h);
      const QString path = h.dir.filePath(QStringLiteral("no.sqlite"));
      testing::WriteFile(path, QByteArray(4096, 'x'));
      SetArchivePathSetting(c.needs[0] == 'n' ? path : path + QStringLiteral("/archive.sqlite"));
      ProgramArchive archive(h.app);
      archive.Apply();
      h.Load(Counting(3));
      archive.writer()->WaitIdle();
      QTRY_COMPARE(h.fake.messages.shown.size(), std::size_t{1});
      // Turned off and on again, it is tried again, and not said again.
      SetKeepArchiveSetting(false);
      archive.Apply();
      SetKeepArchiveSetting(true);
      archive.Apply();
      h.Load(Counting(4));
      archive.writer()->WaitIdle();
      QCoreApplication::processEvents();
      QCOMPARE(h.fake.messages.shown.size(), std::size_t{1});
      const std::string& text = h.fake.messages.shown[0].text;
      QVERIFY2(text.find(c.needs) != std::string::npos && text.find("goes on working") != std::string::npos,
               c.what);
      QCOMPARE(h.state.loaded.gRecordCount(), 4);
      QCOMPARE(testing::ReadFile(path), QByteArray(4096, 'x'));
    }
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::ProgramArchiveTest)
#include "program_archive_test.moc"
