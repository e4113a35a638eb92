// A WOD file read on a thread of its own: the windows' own events run while
// it is read, and what it hands over is what the reader reads.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QMetaObject>
#include <algorithm>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui_test_registry.h"
#include "wod/gui/wod_load.h"

namespace pindaro {
namespace {

// A large dump: every record and channel differs, so a record read out of
// place shows.
QString WriteLargeWod(const QTemporaryDir& dir, int channels, int records) {
  QByteArray bytes("\x9A\x5F\x01\x00\x11\x22\x33\x44\x3C\x00", 10);
  bytes.append(static_cast<char>(channels));
  for (int p = 0; p < channels; ++p) bytes.append(static_cast<char>(p));
  bytes.reserve(bytes.size() + 2 * channels * records);
  for (int k = 0; k < records; ++k) {
    for (int p = 0; p < channels; ++p) {
      const int v = (k * 7 + p) & 0xFFFF;
      bytes.append(static_cast<char>(v & 0xFF));
      bytes.append(static_cast<char>(v >> 8));
    }
  }
  bytes.append("\x01\x02\x03", 3);  // an incomplete last record
  const QString path = dir.filePath(QStringLiteral("large.wod"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write the WOD file");
  return path;
}

class WodLoadTest : public QObject {
  Q_OBJECT

 private slots:
  // An event posted once the load has started runs before the load ends: the
  // read no longer holds the windows' thread. Read in one go on that thread,
  // the load would end inside Start, before the event loop ever ran.
  void windowsRunWhileTheFileIsRead() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = WriteLargeWod(dir, 100, 50000);
    std::vector<std::string> order;
    std::int32_t lastCount = -1;
    bool headerFirst = false;
    std::optional<WodReadResult> result;
    WodLoad::Handlers handlers{[&](WodBatch& b) {
                                 if (b.header) {
                                   headerFirst = order.empty();
                                   order.emplace_back("header");
                                 }
                                 if (b.records) lastCount = *b.records;
                               },
                               [&](WodReadResult& r) {
                                 order.emplace_back("done");
                                 result = std::move(r);
                               }};
    WodLoad load(path.toStdString(), std::move(handlers));
    load.Start();
    order.emplace_back("started");
    QObject context;
    QMetaObject::invokeMethod(&context, [&order] { order.emplace_back("event"); }, Qt::QueuedConnection);
    QVERIFY(QTest::qWaitFor([&load] { return load.finished(); }, 60000));

    const auto at = [&order](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    QCOMPARE(order.front(), std::string("started"));
    QVERIFY2(at("event") < at("done"), "the load ended before the windows' events ran");
    QVERIFY(!headerFirst);  // "started" came first; the header came on the windows' thread
    QVERIFY(at("header") < at("done"));

    // What the load hands over is what the reader reads.
    QVERIFY(result && std::holds_alternative<WodFile>(*result));
    const WodFile& file = std::get<WodFile>(*result);
    auto direct = ReadWodFile(path.toStdString());
    QVERIFY(std::holds_alternative<WodFile>(direct));
    const WodFile& expected = std::get<WodFile>(direct);
    QCOMPARE(file.recordCount(), 50000);
    QCOMPARE(lastCount, file.recordCount());
    QCOMPARE(file.header.headerBytes, expected.header.headerBytes);
    QCOMPARE(file.header.channelIds, expected.header.channelIds);
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, std::size_t{25000}, std::size_t{49999}}) {
      const ByteView got = file.records[k];
      const ByteView want = expected.records[k];
      QVERIFY(std::equal(got.begin(), got.end(), want.begin(), want.end()));
    }
  }

  // A cancelled load reads no further than its first block and ends with a
  // Cancelled error, not with records.
  void aCancelledLoadEndsWithoutRecords() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<WodReadResult> result;
    WodLoad load(WriteLargeWod(dir, 100, 50000).toStdString(),
                 {[](WodBatch&) {}, [&result](WodReadResult& r) { result = std::move(r); }});
    load.Cancel();
    load.Start();
    QVERIFY(QTest::qWaitFor([&load] { return load.finished(); }, 60000));
    QVERIFY(result && std::holds_alternative<WodError>(*result));
    QCOMPARE(std::get<WodError>(*result).kind, WodErrorKind::Cancelled);
  }

  // A file that cannot be read ends the load with the reader's error, and no
  // header before it.
  void anUnreadableFileEndsWithTheReadersError() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    bool header = false;
    std::optional<WodReadResult> result;
    WodLoad load(dir.filePath(QStringLiteral("missing.wod")).toStdString(),
                 {[&header](WodBatch& b) { header = header || b.header.has_value(); },
                  [&result](WodReadResult& r) { result = std::move(r); }});
    load.Start();
    QVERIFY(QTest::qWaitFor([&load] { return load.finished(); }, 60000));
    QVERIFY(!header);
    QVERIFY(result && std::holds_alternative<WodError>(*result));
    QCOMPARE(std::get<WodError>(*result).kind, WodErrorKind::OpenFailed);
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::WodLoadTest)
#include "wod_load_test.moc"
