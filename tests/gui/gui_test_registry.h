// The window tests share one executable; each test class registers itself
// under its file's name, and the executable runs the one named first on its
// command line, so ctest still starts every test in a process of its own.
#pragma once

#include <QObject>
#include <memory>

namespace pindaro::testing {

using GuiTestFactory = std::unique_ptr<QObject> (*)();

// Returns true, so that a registration can initialise a namespace-scope flag.
bool RegisterGuiTest(const char* sourceFile, GuiTestFactory make);

}  // namespace pindaro::testing

// Stands where a test file would otherwise have QTEST_MAIN.
#define PINDARO_GUI_TEST(TestClass)                                                          \
  namespace {                                                                                \
  [[maybe_unused]] const bool kGuiTestRegistered = ::pindaro::testing::RegisterGuiTest(      \
      __FILE__, []() -> std::unique_ptr<QObject> { return std::make_unique<TestClass>(); }); \
  }
