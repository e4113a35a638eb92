// pindaro-cli's commands as one table. A command is a row: its name, its usage
// line, its paragraph of --help, the options it takes and its handler. Each row
// becomes a CLI11 subcommand with its options and its own --help; the usage
// text, the tool's --help, the option checks and the dispatch read the table
// too, so a new command is a new row and its handler.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pindaro::cli {

struct Tool;

struct Option {
  enum class Kind {
    Flag,   // --name
    Value,  // --name VALUE or --name=VALUE; the last one given counts
    // Prints help and ends with status 0, wherever it stands: the short name
    // (-h) the tool's, the name (--help) that of the command it follows, or
    // the tool's when no command came before it.
    Help,
  };
  std::string_view name;       // "--once"
  std::string_view shortName;  // "-h", or empty
  Kind kind = Kind::Flag;
  std::string_view valueWords;  // Value: what it needs, in words, for the error when it is missing: "a path"
  std::string_view help;        // its lines under "options:", each ending in a line break
};

// What the command line gave a command.
class Arguments {
 public:
  Arguments(const Tool& tool, std::vector<std::string> operands, std::map<std::string_view, std::string> given)
      : tool_(tool), operands_(std::move(operands)), given_(std::move(given)) {}

  // The arguments after the command name that are not options, in order.
  const std::vector<std::string>& operands() const { return operands_; }
  bool Has(std::string_view option) const { return given_.contains(option); }
  // The value of an option with a value; empty when it was not given.
  std::string Value(std::string_view option) const;

  // Reports a usage error, with the usage text, and returns its status (2).
  int UsageError(const std::string& what) const;

 private:
  const Tool& tool_;
  std::vector<std::string> operands_;
  std::map<std::string_view, std::string> given_;  // by Option::name
};

// The times of --from and --to, each absent when not given.
struct TimeRange {
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> to;
};
// Reads --from and --to as UTC times; when one is no such time, puts the
// usage error's text in `error` and returns nothing.
std::optional<TimeRange> ReadTimeRange(const Arguments& arguments, std::string& error);

struct Command {
  enum class Operands {
    Files,    // one FILE or more: none is the usage error "no FILE given"
    Checked,  // the handler checks them itself
  };
  std::string_view name;
  std::string_view usage;  // the usage line after "pindaro-cli "
  // Its paragraph in --help, each line ending in a line break, with the blank
  // line that ends it (a paragraph that runs on into the next row has none).
  std::string_view help;
  std::vector<std::string_view> options;  // Option::name of each option it takes
  Operands operands = Operands::Files;
  int (*run)(const Arguments& arguments) = nullptr;  // returns the exit status
};

struct Tool {
  std::string_view name;     // "pindaro-cli", as messages begin
  std::string_view version;  // what --version prints: "pindaro-cli 0.1.0"
  std::span<const Command> commands;
  std::span<const Option> options;  // in the order --help lists them
  std::string_view helpEnd;         // the lines of --help after the options
};

// "usage: pindaro-cli ...", one line per command, without a last line break.
std::string UsageText(const Tool& tool);
std::string HelpText(const Tool& tool);

// Parses the command line, checks it against the table and runs the command's
// handler. Returns the exit status: the handler's, 0 after --help or
// --version, 2 after a usage error.
int RunTool(const Tool& tool, int argc, char** argv);

}  // namespace pindaro::cli
