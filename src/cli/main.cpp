// pindaro-cli: the window's comma-delimited export without the window, for
// batches of WOD files.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "calibration/coefficients.h"
#include "cli/signal_cleanup.h"
#include "core/text.h"
#include "wod/wod_csv.h"
#include "wod/wod_reader.h"

namespace {

using namespace pindaro;
namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: pindaro-cli export FILE... [--coefficients PATH]";

void PrintHelp() {
  std::printf(
      "%s\n"
      "\n"
      "Writes each WOD file FILE as FILE.csv, byte for byte the comma-delimited file\n"
      "that \"Write Comma Delimited File\" writes after opening FILE in Pindaro.\n"
      "An existing FILE.csv is replaced once the new one is complete; a read-only\n"
      "one is left as it is and reported. Stopped by a signal, the tool leaves no\n"
      "temporary file behind.\n"
      "\n"
      "options:\n"
      "  --coefficients PATH  the coefficient file to convert with (default: the\n"
      "                       echocoef.csv beside this program, as Pindaro reads it)\n"
      "  --help               show this text\n"
      "\n"
      "A file that cannot be read or written is reported on standard error as\n"
      "\"pindaro-cli: FILE: reason\"; the other files are still written and the exit\n"
      "status is 1. A usage error exits with status 2.\n",
      kUsage);
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "pindaro-cli: %s\n%s\n", what.c_str(), kUsage);
  return 2;
}

// One line on standard error, whatever the message holds: line breaks become
// blanks, other control bytes escapes, and a NUL does not cut the line short.
void Report(const std::string& subject, std::string reason) {
  while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n' || reason.back() == '\r'))
    reason.pop_back();
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // A message written for a window names its file itself; the line names it once.
  if (reason.starts_with(subject + ": ")) reason.erase(0, subject.size() + 2);
  const std::string line = "pindaro-cli: " + ReadableExcerpt(subject, std::string::npos) + ": " +
                           ReadableExcerpt(reason, std::string::npos) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string ProgramDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

// The path the program's open dialog would hand back: absolute and clean, so
// line 2 of the export is the same whichever way the file was named here.
std::string DialogPath(const std::string& file) {
  std::error_code ec;
  const fs::path abs = fs::absolute(file, ec);
  return ec ? file : abs.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string coefficients;
  bool haveCommand = false;
  bool onlyFiles = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!onlyFiles && (arg == "--help" || arg == "-h")) {
      PrintHelp();
      return 0;
    }
    if (!onlyFiles && arg == "--coefficients") {
      if (i + 1 >= argc) return UsageError("--coefficients needs a path");
      coefficients = argv[++i];
    } else if (!onlyFiles && arg.rfind("--coefficients=", 0) == 0) {
      coefficients = arg.substr(std::string("--coefficients=").size());
    } else if (!onlyFiles && arg == "--") {
      onlyFiles = true;
    } else if (!onlyFiles && arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + arg);
    } else if (!haveCommand) {
      if (arg != "export") return UsageError("unknown command " + arg);
      haveCommand = true;
    } else {
      files.push_back(arg);
    }
  }
  if (!haveCommand) return UsageError("no command given");
  if (files.empty()) return UsageError("no FILE given");
  if (coefficients.empty()) coefficients = ProgramDirectory() + "/" + std::string(kCoeffFileName);

  SharedState state;
  FileDialogSettings cdDataFile;
  if (auto failure = LoadCoefficients(state, cdDataFile, coefficients)) {
    Report(coefficients, failure->text);
    return 1;
  }

  // Stopped part way, an export leaves no temporary file behind.
  cli::InstallSignalCleanup();
  const WodCsvHooks hooks{.onRecord = {}, .onTempFile = cli::RemoveOnSignal};

  int status = 0;
  for (const std::string& file : files) {
    const std::string path = DialogPath(file);
    auto read = ReadWodFile(path);
    if (auto* error = std::get_if<WodError>(&read)) {
      Report(file, error->reason);
      status = 1;
      continue;
    }
    CommitWodFile(state, std::get<WodFile>(std::move(read)), path);
    if (auto failure = WriteWodCsv(state, cdDataFile, hooks)) {
      Report(file, failure->text);
      status = 1;
    }
    // Only one file's records need to be held at a time.
    state.gRecords.clear();
    state.gRecordCount = 0;
  }
  return status;
}
