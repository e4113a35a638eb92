// A pass recorded live for the windows, from a TNC on the loopback address
// that hands its bytes over in awkward pieces and drops the link inside a
// frame.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../core/loopback_tnc.h"
#include "gui_test_registry.h"
#include "kiss_bytes.h"
#include "tlm/capture_reader.h"
#include "tlm/gui/live_link.h"

namespace pindaro {
namespace {

using testing::Address;
using testing::KissFrame;

// Twelve stored frames and a beacon between FENDs; a time byte of C0 is escaped.
QByteArray Pass() {
  QByteArray bytes("\xC0", 1);
  for (int k = 0; k < 12; ++k) {
    QByteArray body("\x03\xF0", 2);
    for (int i = 0; i < 4; ++i) body.append(static_cast<char>(k == 5 && i == 0 ? 0xC0 : 0x10 * i + k));
    body.append(static_cast<char>(k), 1).append("\x01\x02", 2);
    bytes += KissFrame(Address("TLMI", 0xE0), Address(k % 2 ? "RUDAKB" : "RUDAKA", 0xE1), body) + '\xC0';
    if (k == 6) bytes += KissFrame(Address("BEACON", 0xE0), Address("DK1YQ", 0xE1), "hello") + '\xC0';
  }
  return bytes;
}

bool SendAll(int fd, const QByteArray& bytes) {
  return testing::SendAll(fd, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

class LiveLinkTest : public QObject {
  Q_OBJECT

 private slots:
  void aDroppedLinkIsTakenUpAgainAndNothingIsLost() {
    QTemporaryDir dir;
    testing::LoopbackTnc tnc;
    const auto source = ParseKissSource(tnc.Address());
    QVERIFY(std::holds_alternative<KissSource>(source));
    const std::string path = dir.filePath(QStringLiteral("pass.kiss")).toStdString();
    auto file = CaptureSink::Open(path);
    QVERIFY(std::holds_alternative<CaptureSink>(file));

    LiveBatch all;
    std::vector<RecordNotice::Kind> notices;
    int batches = 0;
    int batchesWithFrames = 0;
    std::optional<RecordResult> done;
    LiveLink::Handlers handlers;
    handlers.batch = [&](LiveBatch& b) {
      ++batches;
      if (!b.lines.empty()) ++batchesWithFrames;
      all.lines.Splice(std::move(b.lines));
      for (std::size_t k = 0; k < b.frames.size(); ++k) {
        all.frames.Append(b.frames[k]);
        all.sources.Append(b.sources[k]);
      }
      for (std::size_t k = 0; k < b.samples.size(); ++k) all.samples.Append(b.samples[k]);
      for (const RecordNotice& n : b.notices) notices.push_back(n.kind);
      all.counts = b.counts;
    };
    handlers.done = [&](RecordResult& r) { done = r; };
    RecordPacing pacing;
    pacing.firstPauseMs = 20;
    LiveLink link(std::get<KissSource>(source), std::get<CaptureSink>(std::move(file)), handlers, pacing);
    link.Start();

    // Awkward pieces, and the link dropped inside the second frame: the new
    // connection goes on with the frames after it, as a TNC's port serves a
    // new client, and the one cut is closed off as cut (malformed).
    const QByteArray pass = Pass();
    const qsizetype cut = pass.indexOf('\xC0', 1) + 20;
    const qsizetype next = pass.indexOf('\xC0', cut);
    QVERIFY(pass[cut - 1] != '\xDB');
    const QByteArray recorded = pass.left(cut) + QByteArray("\xDB\xC0") + pass.mid(next);
    {
      FileHandle first = tnc.Accept();
      QVERIFY(first.get() >= 0);
      for (qsizetype at = 0; at < cut;) {
        const qsizetype piece = std::min<qsizetype>(at % 7 + 1, cut - at);
        QVERIFY(SendAll(first.get(), pass.mid(at, piece)));
        at += piece;
        if (at % 5 == 0) QTest::qWait(1);
      }
      QTRY_VERIFY(!notices.empty());
    }
    FileHandle second = tnc.Accept();
    QVERIFY(second.get() >= 0);
    const int batchesBefore = batchesWithFrames;
    const std::int64_t framesBefore = all.counts.framesRead;
    QVERIFY(SendAll(second.get(), pass.mid(next)));

    const CaptureResult expected = ParseCaptureBytes(ByteView(reinterpret_cast<const std::uint8_t*>(recorded.constData()),
                                                              static_cast<std::size_t>(recorded.size())));
    QCOMPARE(expected.file.malformed, 1);
    QTRY_COMPARE(all.counts.framesRead, expected.file.framesRead);
    link.Stop();
    QTRY_VERIFY(done.has_value());

    QCOMPARE(done->end, RecordEnd::Stopped);
    QCOMPARE(done->bytes, recorded.size());
    QFile written(QString::fromStdString(path));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), recorded);
    QCOMPARE(all.lines.size(), expected.file.lines.size());
    for (std::size_t k = 0; k < all.lines.size(); ++k) QCOMPARE(all.lines[k], std::string_view(expected.file.lines[k]));
    QCOMPARE(all.sources, expected.file.sources);
    QCOMPARE(all.frames.size(), expected.file.records.size());
    for (std::size_t k = 0; k < all.frames.size(); ++k)
      QVERIFY2(std::ranges::equal(all.frames[k], expected.file.records[k]), qPrintable(QString::number(k)));
    // The link's thread decoded each stored frame into its samples.
    QVERIFY(all.samples == expected.file.samples);
    // The sixth frame's escaped time byte arrives as the byte it stands for.
    QCOMPARE(all.frames[4][2], std::uint8_t{0xC0});
    QCOMPARE(all.counts.stored, std::int64_t{11});
    QCOMPARE(all.counts.malformed, std::int64_t{1});
    // The rest of the pass came in one piece: its frames reach the windows in
    // a batch or two, not in an event a frame.
    const std::int64_t framesAfter = all.counts.framesRead - framesBefore;
    QVERIFY(framesAfter >= 5);
    QVERIFY2(
        batchesWithFrames - batchesBefore < framesAfter,
        qPrintable(QStringLiteral("%1 batches for %2 frames").arg(batchesWithFrames - batchesBefore).arg(framesAfter)));
    QCOMPARE(notices.front(), RecordNotice::Kind::Connected);
    QVERIFY(std::count(notices.begin(), notices.end(), RecordNotice::Kind::ConnectedAgain) == 1);
  }

  // A first connection that fails is the link's end at once, with its reason.
  void aFirstConnectionThatFailsEndsTheLink() {
    QTemporaryDir dir;
    std::string address;
    {
      testing::LoopbackTnc gone;
      address = gone.Address();
    }
    const std::string path = dir.filePath(QStringLiteral("pass.kiss")).toStdString();
    auto file = CaptureSink::Open(path);
    QVERIFY(std::holds_alternative<CaptureSink>(file));
    std::optional<RecordResult> done;
    LiveLink link(std::get<KissSource>(ParseKissSource(address)), std::get<CaptureSink>(std::move(file)),
                  {{}, [&](RecordResult& r) { done = r; }});
    link.Start();
    QTRY_VERIFY(done.has_value());
    QCOMPARE(done->end, RecordEnd::OpenFailed);
    QVERIFY(!done->reason.empty());
  }

  // Without the means to stop it, a recording is never begun: Stop and Exit
  // must always be able to end one.
  void aLinkThatCouldNotBeStoppedIsNeverBegun() {
    QTemporaryDir dir;
    testing::LoopbackTnc tnc;
    const std::string path = dir.filePath(QStringLiteral("pass.kiss")).toStdString();
    auto file = CaptureSink::Open(path);
    QVERIFY(std::holds_alternative<CaptureSink>(file));
    std::optional<RecordResult> done;
    LiveLink::Handlers handlers{{}, [&](RecordResult& r) { done = r; }};

    // No descriptor left for the link's stop pipe while it is made.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    QVERIFY(lowest >= 0);
    ::close(lowest);
    rlimit old{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &old) == 0);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
    auto link = std::make_unique<LiveLink>(std::get<KissSource>(ParseKissSource(tnc.Address())),
                                           std::get<CaptureSink>(std::move(file)), handlers);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &old) == 0);

    link->Start();
    QTRY_VERIFY(done.has_value());
    QCOMPARE(done->end, RecordEnd::OpenFailed);
    QVERIFY2(done->reason.find("stop") != std::string::npos, done->reason.c_str());
    QVERIFY(!done->connected);
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::LiveLinkTest)
#include "live_link_test.moc"
