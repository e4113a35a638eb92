// The History window over a real archive: two WOD files imported into it
// and a capture are drawn as one timeline, and a double-click on a point
// opens the file it came from at its record or frame. Driven offscreen with
// scripted messages.
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "../core/tlm_frames.h"
#include "app/program_windows.h"
#include "archive/archive_import.h"
#include "archive/sqlite_archive.h"
#include "calibration/coefficients.h"
#include "graph/gui/graph_plot.h"
#include "gui_test_registry.h"
#include "history/gui/frm_history.h"
#include "history/gui/frm_kept.h"
#include "test_support.h"
#include "tlm/gui/frm_tlm_data.h"
#include "ui/app_context.h"
#include "wod/gui/frm_wod_file.h"

namespace pindaro {
namespace {

constexpr std::int64_t kStart = 1700000000;  // 2023-11-14T22:13:20Z
constexpr int kInterval = 60;
constexpr int kRecords = 5;

// A WOD file of channels 0, 1 and 2 from `start`, channel 1 counting up from
// `first`: the header (the start in seconds, low byte first, four bytes
// unused, the interval, the channel count), the list, the records.
QByteArray WodFile(std::int64_t start, int first) {
  QByteArray bytes;
  for (int b = 0; b < 4; ++b) bytes.append(static_cast<char>((start >> (8 * b)) & 0xFF));
  bytes.append(4, '\0');
  bytes.append(static_cast<char>(kInterval)).append('\0').append('\3');
  bytes.append('\0').append('\1').append('\2');
  for (int r = 0; r < kRecords; ++r)
    for (const int count : {7, first + r, 9})
      bytes.append(static_cast<char>(count & 0xFF)).append(static_cast<char>(count >> 8));
  return bytes;
}

// A capture of three RUDAK A frames half an hour after `start`, a minute
// apart, channel 1 reading 5, 6 and 7: each frame between FENDs, after the
// KISS data command.
QByteArray Capture(std::int64_t start) {
  QByteArray bytes;
  for (int k = 0; k < 3; ++k) {
    const ByteString frame = testing::TlmiFrame(
        "RUDAKA", testing::RudakPayload(start + 1800 + 60 * k, {{1, 0, static_cast<std::uint8_t>(5 + k)}}));
    bytes.append('\xC0').append('\0');
    bytes.append(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    bytes.append('\xC0');
  }
  return bytes;
}

class HistoryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QSettings().clear(); }

  void filesAndAPassAreOneTimelineAndAPointOpensItsRecordOrFrame() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SharedState state;
    testing::FakePlatform fake;
    AppContext app{.state = state, .platform = fake.platform()};
    app.endProgram = [] {};
    QVERIFY(!LoadCoefficients(state.calibration, testing::Golden("echocoef-test.csv").toStdString()));
    state.calibration.gCoeffLoaded = true;
    // Imported second-file-first: the timeline is the records' time order.
    const QString first = dir.filePath(QStringLiteral("first.wod"));
    const QString second = dir.filePath(QStringLiteral("second.wod"));
    const QString pass = dir.filePath(QStringLiteral("pass.kiss"));
    testing::WriteFile(first, WodFile(kStart, 100));
    testing::WriteFile(second, WodFile(kStart + 3600, 300));
    testing::WriteFile(pass, Capture(kStart));
    const std::string archivePath = dir.filePath(QStringLiteral("archive.sqlite")).toStdString();
    {
      auto opened = OpenSqliteArchive(archivePath);
      QVERIFY(std::holds_alternative<std::unique_ptr<ArchiveStore>>(opened));
      ArchiveStore& store = *std::get<std::unique_ptr<ArchiveStore>>(opened);
      for (const QString& file : {second, pass, first})
        QCOMPARE(ImportDataFile(store, file.toStdString(), 0).counts.added, std::int64_t{file == pass ? 3 : kRecords});
    }
    ProgramWindows windows(app);
    windows.history.openArchive = [archivePath]() -> std::variant<std::unique_ptr<ArchiveStore>, std::string> {
      auto opened = OpenSqliteArchive(archivePath);
      if (auto* failed = std::get_if<ArchiveError>(&opened)) return failed->text;
      return std::move(std::get<std::unique_ptr<ArchiveStore>>(opened));
    };

    ShowHistory(app, windows.history);
    FrmHistory* w = windows.history.frmHistory;
    QVERIFY(w);
    for (const auto& [line, key] : {std::pair{0, "WOD:1  "}, std::pair{1, "A:1  "}}) {
      auto* list = w->findChild<QComboBox*>(QStringLiteral("cmbLine(%1)").arg(line));
      const int channel = list->findText(QString::fromLatin1(key), Qt::MatchStartsWith);
      QVERIFY(channel > 0);
      list->setCurrentIndex(channel);
    }
    w->findChild<QComboBox*>(QStringLiteral("cboSpan"))
        ->setCurrentIndex(static_cast<int>(HistorySpanChoice::Everything));
    w->findChild<QPushButton*>(QStringLiteral("cmdDraw"))->click();
    QVERIFY(QTest::qWaitFor([w] { return !w->Reading() && w->Lines().series[1]; }, 60000));
    QVERIFY2(fake.messages.shown.empty(), fake.messages.shown.empty() ? "" : fake.messages.shown[0].text.c_str());

    const TimeSeries& drawn = *w->Lines().series[0];
    QCOMPARE(drawn.size(), std::size_t{2 * kRecords});
    for (std::size_t k = 0; k < drawn.size(); ++k) {
      const bool late = k >= kRecords;
      const auto r = static_cast<std::int64_t>(k % kRecords);
      QCOMPARE(drawn.x[k], static_cast<double>(kStart + (late ? 3600 : 0) + r * kInterval));
      QCOMPARE(QString::fromStdString(w->Feed().SourceOf(drawn.Item(k))->name), late ? second : first);
    }

    // The pass between the files, frame by frame.
    const TimeSeries& frames = *w->Lines().series[1];
    QCOMPARE(frames.x, (std::vector<double>{kStart + 1800.0, kStart + 1860.0, kStart + 1920.0}));
    QCOMPARE(frames.y, (std::vector<double>{5, 6, 7}));

    // Record 3 of the second file, by a double-click on its point.
    const std::size_t target = kRecords + 2;
    GraphPlot* plot = w->Plot();
    const int column = PointColumn(plot->Span(), drawn.x[target], plot->width());
    QTest::mouseDClick(plot, Qt::LeftButton, {}, QPoint(column, plot->height() / 2));
    QVERIFY(QTest::qWaitFor([&] { return windows.wod.frmWODFile && !app.busy.Loading(); }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return state.cursor.gCurrentRecord == 2; }, 60000));
    QCOMPARE(QString::fromStdString(state.loaded.gInputFileName), second);
    QCOMPARE(windows.wod.frmWODFile->findChild<QScrollBar*>(QStringLiteral("hscroll"))->value(), 2);
    QVERIFY2(fake.messages.shown.empty(), fake.messages.shown.empty() ? "" : fake.messages.shown[0].text.c_str());
    // The pass's second frame in the Rudak Telemetry Data window.
    const int middle = PointColumn(plot->Span(), frames.x[1], plot->width());
    QTest::mouseDClick(plot, Qt::LeftButton, {}, QPoint(middle, plot->height() / 2));
    QVERIFY(QTest::qWaitFor([&] { return state.loaded.HasTlmData() && !app.busy.Loading(); }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return state.cursor.gCurrentRecord == 1; }, 60000));
    QCOMPARE(QString::fromStdString(state.loaded.gInputFileName), pass);
    QVERIFY(windows.tlm.frmTLMData);
    QVERIFY2(fake.messages.shown.empty(), fake.messages.shown.empty() ? "" : fake.messages.shown[0].text.c_str());

    // A file gone from its place is said so, and nothing else opens.
    QVERIFY(QFile::remove(first));
    const int early = PointColumn(plot->Span(), drawn.x[1], plot->width());
    QTest::mouseDClick(plot, Qt::LeftButton, {}, QPoint(early, plot->height() / 2));
    QCOMPARE(fake.messages.shown.size(), std::size_t{1});
    QVERIFY(fake.messages.shown[0].text.find("is no longer there") != std::string::npos);
    QCOMPARE(QString::fromStdString(state.loaded.gInputFileName), pass);

    // The kept list names all three as they were archived; Open opens one.
    w->findChild<QPushButton*>(QStringLiteral("cmdKept"))->click();
    QTreeWidget* kept = windows.history.frmKept->List();
    QCOMPARE(kept->topLevelItemCount(), 3);
    QCOMPARE(kept->topLevelItem(1)->text(0), QStringLiteral("capture"));
    QCOMPARE(kept->topLevelItem(1)->text(1), pass);
    QCOMPARE(kept->topLevelItem(1)->text(4), QStringLiteral("3"));
    kept->setCurrentItem(kept->topLevelItem(0));
    windows.history.frmKept->findChild<QPushButton*>(QStringLiteral("cmdOpen"))->click();
    QVERIFY(QTest::qWaitFor([&] { return state.loaded.HasWodData() && !app.busy.Loading(); }, 60000));
    QCOMPARE(QString::fromStdString(state.loaded.gInputFileName), second);
    QCOMPARE(fake.messages.shown.size(), std::size_t{1});
    testing::DeleteAllWindows();
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::HistoryWindowTest)
#include "history_window_test.moc"
