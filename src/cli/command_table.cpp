#include "cli/command_table.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/text.h"

namespace pindaro::cli {
namespace {

void Write(std::FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

int UsageErrorOf(const Tool& tool, const std::string& what) {
  Write(stderr, std::string(tool.name) + ": " + what + "\n" + UsageText(tool) + "\n");
  return 2;
}

const Command* FindCommand(const Tool& tool, std::string_view name) {
  for (const Command& c : tool.commands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// The option ARG names outright (its name or short name).
const Option* FindOption(const Tool& tool, std::string_view arg) {
  for (const Option& o : tool.options) {
    if (arg == o.name || (!o.shortName.empty() && arg == o.shortName)) return &o;
  }
  return nullptr;
}

// A lone "-" is an operand.
bool IsOptionWord(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

// The line as CLI11 is given it, and the operands after "--". CLI11 2.1 ends a
// subcommand's options at "--" only while the subcommand still waits for a
// positional, and parses the options of a command named after it; so the line
// is cut at the first "--" that is not an option's value, and everything after
// it is an operand (the first one the command, when none came before).
struct CutLine {
  std::vector<std::string> head;
  std::vector<std::string> operands;
  std::optional<std::string> unknown;  // the word after "--" that should have named the command
};

CutLine Cut(const Tool& tool, int argc, char** argv) {
  CutLine line;
  bool named = false;  // a word that is no option has come: the command
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      line.operands.assign(argv + i + 1, argv + argc);
      break;
    }
    if (const Option* o = FindOption(tool, arg); o != nullptr && o->kind == Option::Kind::Value) {
      line.head.push_back(std::move(arg));
      if (i + 1 < argc) line.head.emplace_back(argv[++i]);
      continue;
    }
    // "--name=" gives an empty value, where CLI11 would take the next word.
    const std::string_view stem = std::string_view(arg).substr(0, arg.size() - 1);
    if (const Option* o = arg.ends_with('=') ? FindOption(tool, stem) : nullptr;
        o != nullptr && o->kind == Option::Kind::Value && o->name == stem) {
      line.head.emplace_back(o->name);
      line.head.emplace_back();
      continue;
    }
    named = named || !IsOptionWord(arg);
    line.head.push_back(std::move(arg));
  }
  if (!named && !line.operands.empty()) {
    std::string word = std::move(line.operands.front());
    line.operands.erase(line.operands.begin());
    if (FindCommand(tool, word) != nullptr) {
      line.head.push_back(std::move(word));
    } else {
      line.unknown = std::move(word);
    }
  }
  return line;
}

bool Takes(const Command& command, std::string_view option) {
  for (const std::string_view name : command.options) {
    if (name == option) return true;
  }
  return false;
}

// "--once belongs to record", "--from belongs to export, plot and check": the
// commands that take the option.
std::string NotTaken(const Tool& tool, const Option& option) {
  std::vector<std::string_view> names;
  for (const Command& c : tool.commands)
    if (Takes(c, option.name)) names.push_back(c.name);
  std::string owners;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) owners += i + 1 == names.size() ? " and " : ", ";
    owners += names[i];
  }
  return std::string(option.name) + " belongs to " + owners;
}

// A command's paragraph of --help, with those of the rows it runs on into.
std::string Paragraphs(const Tool& tool, const Command& command) {
  std::string text;
  bool from = false;
  for (const Command& c : tool.commands) {
    from = from || &c == &command;
    if (!from) continue;
    text += c.help;
    if (text.ends_with("\n\n")) break;
  }
  return text;
}

// A command's --help, laid out as the tool's: its usage line, its paragraph and
// the lines of the options it shows.
std::string CommandHelp(const Tool& tool, const Command& command, const CLI::App& sub) {
  std::string text = "usage: " + std::string(tool.name) + " " + std::string(command.usage) + "\n\n";
  text += sub.get_description();
  text += "options:\n";
  for (const CLI::Option* o : sub.get_options([](const CLI::Option* o) { return !o->get_group().empty(); }))
    text += o->get_description();
  return text;
}

// Help answers the moment it is parsed, so that a fault before it on the line
// is told instead and one after it is not looked at. CallForAllHelp stands for
// the tool's help, CallForHelp for the command's.
void AddHelp(CLI::App& app, const Option& help, const Command* command) {
  const auto tool = [] { throw CLI::CallForAllHelp(); };
  if (command == nullptr) {
    const std::string names =
        help.shortName.empty() ? std::string(help.name) : std::string(help.shortName) + "," + std::string(help.name);
    app.add_flag_callback(names, tool)->trigger_on_parse();
    return;
  }
  app.add_flag_callback(
         std::string(help.name), [] { throw CLI::CallForHelp(); }, std::string(help.help))
      ->trigger_on_parse();
  if (help.shortName.empty()) return;
  // Its line aligned with the help row's own text.
  const std::size_t column = help.help.find_first_not_of(' ', 2 + help.name.size());
  std::string line = "  " + std::string(help.shortName);
  line.resize(std::max(column, line.size() + 2), ' ');
  app.add_flag_callback(std::string(help.shortName), tool, line + "show the help of every command\n")
      ->trigger_on_parse();
}

// Every app knows every option, the tool's before the command name as well as
// each command's: one given to a command that does not take it takes its value
// as anywhere else and is refused by name after the parse ("--once belongs to
// record"), not as unknown. A command's help shows its own.
void AddOptions(const Tool& tool, CLI::App& app, const Command* command) {
  for (const Option& o : tool.options) {
    const std::string names =
        o.shortName.empty() ? std::string(o.name) : std::string(o.shortName) + "," + std::string(o.name);
    CLI::Option* added = nullptr;
    switch (o.kind) {
      case Option::Kind::Flag: added = app.add_flag(names); break;
      case Option::Kind::Value: added = app.add_option(names); break;
      case Option::Kind::Help: AddHelp(app, o, command); continue;
    }
    added->description(std::string(o.help));
    if (command == nullptr || !Takes(*command, o.name)) added->group("");
  }
}

void Declare(const Tool& tool, CLI::App& app) {
  // The subcommands inherit these: the last of an option given twice counts, a
  // flag takes no value ("--once=x" is no --once), and the words CLI11 cannot
  // place are kept in order, to be told or taken as operands after the parse.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
  app.allow_extras();
  app.set_help_flag();
  app.require_subcommand(0, 1);
  app.set_version_flag("--version", std::string(tool.version))->trigger_on_parse();
  AddOptions(tool, app, nullptr);
  for (const Command& c : tool.commands) {
    CLI::App* sub = app.add_subcommand(std::string(c.name), Paragraphs(tool, c));
    sub->formatter_fn([&tool, &c](const CLI::App* self, const std::string&, CLI::AppFormatMode) {
      return CommandHelp(tool, c, *self);
    });
    AddOptions(tool, *sub, &c);
  }
}

// The first word CLI11 could not place, told as the tool always has: an
// unknown option, or before the command name a word that names no command.
// After the command name the words that are no option are its operands.
std::optional<std::string> Unplaced(const CLI::App& app) {
  const std::vector<std::string> before = app.remaining();
  if (!before.empty()) return (IsOptionWord(before.front()) ? "unknown option " : "unknown command ") + before.front();
  for (const CLI::App* sub : app.get_subcommands()) {
    for (const std::string& word : sub->remaining()) {
      if (IsOptionWord(word)) return "unknown option " + word;
    }
  }
  return std::nullopt;
}

// CLI11 stops at the word it cannot take: an option with a value that ends the
// line, or a flag given a value.
std::string Mismatch(const Tool& tool, const std::string& word) {
  const Option* o = FindOption(tool, word);
  if (o != nullptr && o->kind == Option::Kind::Value)
    return std::string(o->name) + " needs " + std::string(o->valueWords);
  return "unknown option " + word;
}

// The value of each option given, the last one on the line counting.
std::map<std::string_view, std::string> Given(const Tool& tool, const CLI::App& app, const CLI::App& sub) {
  std::map<std::string_view, std::string> given;
  for (const Option& o : tool.options) {
    if (o.kind == Option::Kind::Help) continue;
    for (const CLI::App* at : {&sub, &app}) {
      const CLI::Option* parsed = at->get_option_no_throw(std::string(o.name));
      if (parsed == nullptr || parsed->count() == 0) continue;
      given[o.name] = o.kind == Option::Kind::Value ? parsed->results().back() : std::string();
      break;
    }
  }
  return given;
}

}  // namespace

std::string Arguments::Value(std::string_view option) const {
  const auto it = given_.find(option);
  return it == given_.end() ? std::string() : it->second;
}

int Arguments::UsageError(const std::string& what) const { return UsageErrorOf(tool_, what); }

std::optional<TimeRange> ReadTimeRange(const Arguments& arguments, std::string& error) {
  TimeRange range;
  for (const auto& [name, bound] : {std::pair{"--from", &range.from}, std::pair{"--to", &range.to}}) {
    if (!arguments.Has(name)) continue;
    *bound = ParseIsoUtc(arguments.Value(name));
    if (!*bound) {
      error = std::string(name) + ": \"" + arguments.Value(name) + "\" is not a time like 2001-09-09T01:46:40Z";
      return std::nullopt;
    }
  }
  return range;
}

std::string UsageText(const Tool& tool) {
  std::string text;
  for (const Command& c : tool.commands) {
    text += text.empty() ? "usage: " : "\n       ";
    text += tool.name;
    text += ' ';
    text += c.usage;
  }
  return text;
}

std::string HelpText(const Tool& tool) {
  std::string text = UsageText(tool) + "\n\n";
  for (const Command& c : tool.commands) text += c.help;
  text += "options:\n";
  for (const Option& o : tool.options) text += o.help;
  text += '\n';
  text += tool.helpEnd;
  return text;
}

int RunTool(const Tool& tool, int argc, char** argv) {
  CutLine line = Cut(tool, argc, argv);
  CLI::App app("", std::string(tool.name));
  Declare(tool, app);
  std::vector<std::string> left(line.head.rbegin(), line.head.rend());  // CLI11 takes words from the back
  std::string answer;                                                   // a help or the version
  std::optional<std::string> fault;
  try {
    app.parse(left);
  } catch (const CLI::CallForAllHelp&) {
    answer = HelpText(tool);
  } catch (const CLI::CallForHelp&) {
    answer = app.help();  // the command's
  } catch (const CLI::CallForVersion& e) {
    answer = std::string(e.what()) + "\n";
  } catch (const CLI::ArgumentMismatch&) {
    fault = Mismatch(tool, line.head[line.head.size() - std::min(left.size() + 1, line.head.size())]);
  } catch (const CLI::ParseError& e) {
    fault = e.what();
  }
  // Faults are told in the order of the line, and a word that could not be
  // placed came before whatever stopped the parse.
  if (auto unplaced = Unplaced(app)) return UsageErrorOf(tool, *unplaced);
  if (fault) return UsageErrorOf(tool, *fault);
  if (!answer.empty()) {
    Write(stdout, answer);
    // Help that could not be written (a full disk) is not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      const int err = errno;
      Write(stderr, std::string(tool.name) + ": standard output: " + std::strerror(err != 0 ? err : EIO) + "\n");
      return 1;
    }
    return 0;
  }
  if (line.unknown) return UsageErrorOf(tool, "unknown command " + *line.unknown);
  if (app.get_subcommands().empty()) return UsageErrorOf(tool, "no command given");
  const CLI::App& sub = *app.get_subcommands().front();
  const Command* command = FindCommand(tool, sub.get_name());
  std::vector<std::string> operands = sub.remaining();
  operands.insert(operands.end(), line.operands.begin(), line.operands.end());
  std::map<std::string_view, std::string> given = Given(tool, app, sub);

  // The checks come in the order the tool has always made them, so that a
  // command line with two faults is told the same one: a flag the command does
  // not take, a missing FILE, then an option with a value it does not take.
  const auto refused = [&](Option::Kind kind) -> const Option* {
    for (const Option& o : tool.options) {
      if (o.kind == kind && given.contains(o.name) && !Takes(*command, o.name)) return &o;
    }
    return nullptr;
  };
  if (const Option* o = refused(Option::Kind::Flag)) return UsageErrorOf(tool, NotTaken(tool, *o));
  if (command->operands == Command::Operands::Files && operands.empty()) return UsageErrorOf(tool, "no FILE given");
  if (const Option* o = refused(Option::Kind::Value)) return UsageErrorOf(tool, NotTaken(tool, *o));
  return command->run(Arguments(tool, std::move(operands), std::move(given)));
}

}  // namespace pindaro::cli
