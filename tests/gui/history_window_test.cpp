// The History window over a real archive: two WOD files imported into it
// and a capture are drawn as one timeline, and a double-click on a point
// opens the file it came from at its record or frame. Driven offscreen with
// scripted messages.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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

// Two WOD files an hour apart and a pass between them, imported into an
// archive (second file first: the timeline is the records' time order), and
// the program's windows over them.
struct Kept {
  QTemporaryDir dir;
  QString first = dir.filePath(QStringLiteral("first.wod"));
  QString second = dir.filePath(QStringLiteral("second.wod"));
  QString pass = dir.filePath(QStringLiteral("pass.kiss"));
  std::string archive = dir.filePath(QStringLiteral("archive.sqlite")).toStdString();
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};

  Kept() {
    app.endProgram = [] {};
    windows.history.openArchive = [path = archive]() -> std::variant<std::unique_ptr<ArchiveStore>, std::string> {
      auto opened = OpenSqliteArchive(path);
      if (auto* failed = std::get_if<ArchiveError>(&opened)) return failed->text;
      return std::move(std::get<std::unique_ptr<ArchiveStore>>(opened));
    };
  }
  ~Kept() { testing::DeleteAllWindows(); }

  bool Import() {
    if (LoadCoefficients(state.calibration, testing::Golden("echocoef-test.csv").toStdString())) return false;
    testing::WriteFile(first, WodFile(kStart, 100));
    testing::WriteFile(second, WodFile(kStart + 3600, 300));
    testing::WriteFile(pass, Capture(kStart));
    auto opened = OpenSqliteArchive(archive);
    if (!std::holds_alternative<std::unique_ptr<ArchiveStore>>(opened)) return false;
    ArchiveStore& store = *std::get<std::unique_ptr<ArchiveStore>>(opened);
    for (const QString& file : {second, pass, first})
      if (ImportDataFile(store, file.toStdString(), 0).counts.added != (file == pass ? 3 : kRecords)) return false;
    return true;
  }
  // WOD:1 on line 1, A:1 on line 2, over everything kept.
  FrmHistory* Draw() {
    ShowHistory(app, windows.history);
    FrmHistory* w = windows.history.frmHistory;
    for (const auto& [line, key] : {std::pair{0, "WOD:1  "}, std::pair{1, "A:1  "}}) {
      auto* list = w->findChild<QComboBox*>(QStringLiteral("cmbLine(%1)").arg(line));
      list->setCurrentIndex(list->findText(QString::fromLatin1(key), Qt::MatchStartsWith));
    }
    w->findChild<QComboBox*>(QStringLiteral("cboSpan"))
        ->setCurrentIndex(static_cast<int>(HistorySpanChoice::Everything));
    w->findChild<QPushButton*>(QStringLiteral("cmdDraw"))->click();
    if (!QTest::qWaitFor([w] { return !w->Reading() && w->Lines().series[1]; }, 60000)) return nullptr;
    return w;
  }
  void DoubleClick(double place) {
    GraphPlot* plot = windows.history.frmHistory->Plot();
    const int column = PointColumn(plot->Span(), place, plot->width());
    QTest::mouseDClick(plot, Qt::LeftButton, {}, QPoint(column, plot->height() / 2));
  }
  // A double-click on the point at `place`; true once the file it opened is
  // loaded with `record` on show.
  bool Open(double place, std::int32_t record) {
    DoubleClick(place);
    return QTest::qWaitFor([this, record] { return !app.busy.Loading() && state.cursor.gCurrentRecord == record; },
                           60000);
  }
  QString Loaded() const { return QString::fromStdString(state.loaded.gInputFileName); }
  const char* Said() const { return fake.messages.shown.empty() ? "" : fake.messages.shown[0].text.c_str(); }
};

class HistoryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QSettings().clear(); }

  void filesAndAPassAreOneTimelineAndAPointOpensItsRecordOrFrame() {
    Kept k;
    QVERIFY(k.Import());
    FrmHistory* w = k.Draw();
    QVERIFY(w);
    QVERIFY2(k.fake.messages.shown.empty(), k.Said());
    const TimeSeries& drawn = *w->Lines().series[0];
    QCOMPARE(drawn.size(), std::size_t{2 * kRecords});
    for (std::size_t n = 0; n < drawn.size(); ++n) {
      const bool late = n >= kRecords;
      const auto r = static_cast<std::int64_t>(n % kRecords);
      QCOMPARE(drawn.x[n], static_cast<double>(kStart + (late ? 3600 : 0) + r * kInterval));
      QCOMPARE(QString::fromStdString(w->Feed().SourceOf(drawn.Item(n))->name), late ? k.second : k.first);
    }
    // The pass between the files, frame by frame.
    const TimeSeries& frames = *w->Lines().series[1];
    QCOMPARE(frames.x, (std::vector<double>{kStart + 1800.0, kStart + 1860.0, kStart + 1920.0}));
    QCOMPARE(frames.y, (std::vector<double>{5, 6, 7}));

    // Record 3 of the second file in the WOD Data File window.
    QVERIFY(k.Open(drawn.x[kRecords + 2], 2));
    QCOMPARE(k.Loaded(), k.second);
    QCOMPARE(k.windows.wod.frmWODFile->findChild<QScrollBar*>(QStringLiteral("hscroll"))->value(), 2);
    // The pass's second frame in the Rudak Telemetry Data window.
    QVERIFY(k.Open(frames.x[1], 1));
    QCOMPARE(k.Loaded(), k.pass);
    QVERIFY(k.state.loaded.HasTlmData() && k.windows.tlm.frmTLMData);
    QVERIFY2(k.fake.messages.shown.empty(), k.Said());

    // A file gone from its place is said so, and nothing else opens.
    QVERIFY(QFile::remove(k.first));
    k.DoubleClick(drawn.x[1]);
    QCOMPARE(k.fake.messages.shown.size(), std::size_t{1});
    QVERIFY(std::string(k.Said()).find("is no longer there") != std::string::npos);
    QCOMPARE(k.Loaded(), k.pass);
  }

  // Two hours from 22:13:20: the ticks stand at 23:00 and 00:00, and the
  // label of 00:00 would run into the end's, so only its grid line shows.
  void aTickLabelGivesWayToTheEnds() {
    Kept k;
    QVERIFY(k.Import());
    ShowHistory(k.app, k.windows.history);
    FrmHistory* w = k.windows.history.frmHistory;
    w->findChild<QComboBox*>(QStringLiteral("cmbLine(0)"))->setCurrentIndex(1);
    w->findChild<QComboBox*>(QStringLiteral("cboSpan"))->setCurrentIndex(static_cast<int>(HistorySpanChoice::FromTo));
    w->findChild<QLineEdit*>(QStringLiteral("txtFrom"))->setText(QStringLiteral("2023-11-14T22:13:20Z"));
    w->findChild<QLineEdit*>(QStringLiteral("txtTo"))->setText(QStringLiteral("2023-11-15T00:12:09Z"));
    w->findChild<QPushButton*>(QStringLiteral("cmdDraw"))->click();
    const auto label = [w](int n) { return w->findChild<QLabel*>(QStringLiteral("lblX(%1)").arg(n)); };
    QCOMPARE(label(4)->text(), QStringLiteral("2023-11-15 00:12:09"));
    QCOMPARE(label(1)->text(), QStringLiteral("23:00"));
    QVERIFY(label(1)->isVisibleTo(w));
    QCOMPARE(label(2)->text(), QStringLiteral("00:00"));
    QVERIFY(!label(2)->isVisibleTo(w));
    QVERIFY(!label(3)->isVisibleTo(w));
    QVERIFY2(k.fake.messages.shown.empty(), k.Said());
  }

  // The list names all three as they were archived; Open opens the one chosen.
  void theKeptListOpensWhatItNames() {
    Kept k;
    QVERIFY(k.Import());
    ShowKeptList(k.app, k.windows.history);
    QTreeWidget* kept = k.windows.history.frmKept->List();
    QCOMPARE(kept->topLevelItemCount(), 3);
    QCOMPARE(kept->topLevelItem(1)->text(0), QStringLiteral("capture"));
    QCOMPARE(kept->topLevelItem(1)->text(1), k.pass);
    QCOMPARE(kept->topLevelItem(1)->text(4), QStringLiteral("3"));
    kept->setCurrentItem(kept->topLevelItem(0));
    k.windows.history.frmKept->findChild<QPushButton*>(QStringLiteral("cmdOpen"))->click();
    QVERIFY(QTest::qWaitFor([&k] { return k.state.loaded.HasWodData() && !k.app.busy.Loading(); }, 60000));
    QCOMPARE(k.Loaded(), k.second);
    QVERIFY2(k.fake.messages.shown.empty(), k.Said());
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::HistoryWindowTest)
#include "history_window_test.moc"
