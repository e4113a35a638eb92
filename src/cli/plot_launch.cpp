#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "cli/plot.h"
#include "cli/report.h"
#include "cli/tool_files.h"

namespace pindaro::cli {
namespace {

// The drawing needs the graph window and with it the windowing toolkit, which
// the listings and the recorder, meant to run in a few megabytes on a small
// station computer, should not carry: the plot runs in a helper of the same
// commands that has it, beside this tool or in libexec.
std::string PlotHelper() {
  const std::string here = ProgramDirectory();
  for (const std::string& path : {here + "/pindaro-plot", here + "/../libexec/pindaro/pindaro-plot"})
    if (::access(path.c_str(), X_OK) == 0) return path;
  return {};
}

}  // namespace

int Plot(const Arguments& arguments) {
  const std::string helper = PlotHelper();
  if (helper.empty()) {
    Report("plot", "pindaro-plot, which draws the graph, is not installed beside this tool");
    return 1;
  }
  // The command line again, as the helper reads it: the options given, then
  // the operands after "--", so that none is read as an option.
  std::vector<std::string> words = {helper, "plot"};
  for (const char* option :
       {"--channels", "--from", "--to", "--size", "--limits", "--coefficients", "--rudak-coefficients", "--output"}) {
    if (!arguments.Has(option)) continue;
    words.emplace_back(option);
    words.push_back(arguments.Value(option));
  }
  words.emplace_back("--");
  for (const std::string& operand : arguments.operands()) words.push_back(operand);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::execv(helper.c_str(), argv.data());
  Report(helper, std::string("cannot run it: ") + std::strerror(errno));
  return 1;
}

}  // namespace pindaro::cli
