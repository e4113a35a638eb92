// Settings under the program's own name: what an earlier version kept under
// Qt's "Unknown Organization" is carried over once, what this version keeps
// already wins, and nothing comes back a second time.
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/program_settings.h"
#include "gui_test_registry.h"

namespace pindaro {
namespace {

class ProgramSettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void earlierSettingsAreCarriedOverOnce() {
    QTemporaryDir dir;
    QSettings earlier(dir.filePath(QStringLiteral("earlier.conf")), QSettings::IniFormat);
    earlier.setValue(QStringLiteral("listen/sources"),
                     QStringList{QStringLiteral("localhost:8001"), QStringLiteral("tnc:8001")});
    earlier.setValue(QStringLiteral("listen/folder"), QStringLiteral("/passes"));
    earlier.setValue(QStringLiteral("tidy/delimiter"), QStringLiteral(";"));
    QSettings settings(dir.filePath(QStringLiteral("pindaro.conf")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("listen/folder"), QStringLiteral("/newer"));

    QVERIFY(CarryOverSettings(earlier, settings));
    QCOMPARE(settings.value(QStringLiteral("listen/sources")).toStringList(),
             (QStringList{QStringLiteral("localhost:8001"), QStringLiteral("tnc:8001")}));
    QCOMPARE(settings.value(QStringLiteral("tidy/delimiter")).toString(), QStringLiteral(";"));
    QCOMPARE(settings.value(QStringLiteral("listen/folder")).toString(), QStringLiteral("/newer"));

    // Once: what the user cleared since does not come back.
    settings.remove(QStringLiteral("tidy/delimiter"));
    QVERIFY(!CarryOverSettings(earlier, settings));
    QVERIFY(!settings.contains(QStringLiteral("tidy/delimiter")));
  }
};

}  // namespace
}  // namespace pindaro

PINDARO_GUI_TEST(pindaro::ProgramSettingsTest)
#include "program_settings_test.moc"
