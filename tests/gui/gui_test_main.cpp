// The window tests' executable: `gui_tests NAME [QtTest options]` runs the
// test class of NAME_test.cpp as that file alone would, with the application
// named as its own executable was, so each keeps its settings apart.
#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gui_test_registry.h"

namespace pindaro::testing {
namespace {

std::map<std::string, GuiTestFactory>& Registry() {
  static std::map<std::string, GuiTestFactory> tests;
  return tests;
}

// "…/tests/gui/main_window_test.cpp" -> "main_window_test"
std::string NameOf(const std::string& sourceFile) {
  const std::size_t slash = sourceFile.find_last_of('/');
  std::string name = slash == std::string::npos ? sourceFile : sourceFile.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

bool RegisterGuiTest(const char* sourceFile, GuiTestFactory make) {
  Registry().emplace(NameOf(sourceFile), make);
  return true;
}

}  // namespace pindaro::testing

int main(int argc, char** argv) {
  using pindaro::testing::Registry;
  const auto found = argc >= 2 ? Registry().find(argv[1]) : Registry().end();
  if (found == Registry().end()) {
    std::fprintf(stderr, "Usage: %s TEST [QtTest options]\nTests:\n", argc > 0 ? argv[0] : "gui_tests");
    for (const auto& [name, make] : Registry()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
  }
  // QtTest reads its options from the arguments after the test's name.
  std::vector<char*> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  int count = argc - 1;

  QApplication app(count, args.data());
  QApplication::setAttribute(Qt::AA_Use96Dpi, true);
  QApplication::setApplicationName(QStringLiteral("gui_") + QString::fromStdString(found->first));
  // Whatever a window remembers in a test goes to the test mode's own
  // folder, never among the user's settings.
  QStandardPaths::setTestModeEnabled(true);
  // Each run keeps its settings in a folder of its own, so two clones (or two
  // people) running the same test at once never clear each other's.
  const QTemporaryDir settingsHome;
  if (!settingsHome.isValid()) {
    std::fprintf(stderr, "gui_tests: no temporary folder for the settings\n");
    return 1;
  }
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
  const std::unique_ptr<QObject> test = found->second();
  return QTest::qExec(test.get(), count, args.data());
}
