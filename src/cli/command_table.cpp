#include "cli/command_table.h"

#include <cstdio>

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

// The option with a value that ARG gives as --name=VALUE.
const Option* FindJoinedValue(const Tool& tool, std::string_view arg) {
  for (const Option& o : tool.options) {
    if (o.kind == Option::Kind::Value && arg.size() > o.name.size() && arg.starts_with(o.name) &&
        arg[o.name.size()] == '=')
      return &o;
  }
  return nullptr;
}

bool Takes(const Command& command, std::string_view option) {
  for (const std::string_view name : command.options) {
    if (name == option) return true;
  }
  return false;
}

// "--once belongs to record": the commands that take the option.
std::string NotTaken(const Tool& tool, const Option& option) {
  std::string owners;
  for (const Command& c : tool.commands) {
    if (!Takes(c, option.name)) continue;
    if (!owners.empty()) owners += " and ";
    owners += c.name;
  }
  return std::string(option.name) + " belongs to " + owners;
}

}  // namespace

std::string Arguments::Value(std::string_view option) const {
  const auto it = given_.find(option);
  return it == given_.end() ? std::string() : it->second;
}

int Arguments::UsageError(const std::string& what) const { return UsageErrorOf(tool_, what); }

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
  const Command* command = nullptr;
  std::vector<std::string> operands;
  std::map<std::string_view, std::string> given;
  bool onlyOperands = false;  // after "--"
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!onlyOperands) {
      if (const Option* o = FindOption(tool, arg)) {
        switch (o->kind) {
          case Option::Kind::Help: Write(stdout, HelpText(tool)); return 0;
          case Option::Kind::Flag: given[o->name].clear(); break;
          case Option::Kind::Value:
            if (i + 1 >= argc) return UsageErrorOf(tool, std::string(o->name) + " needs " + std::string(o->valueWords));
            given[o->name] = argv[++i];
            break;
        }
        continue;
      }
      if (const Option* o = FindJoinedValue(tool, arg)) {
        given[o->name] = arg.substr(o->name.size() + 1);
        continue;
      }
      if (arg == "--") {
        onlyOperands = true;
        continue;
      }
      // A lone "-" is an operand.
      if (arg.size() > 1 && arg[0] == '-') return UsageErrorOf(tool, "unknown option " + arg);
    }
    if (command != nullptr) {
      operands.push_back(arg);
      continue;
    }
    command = FindCommand(tool, arg);
    if (command == nullptr) return UsageErrorOf(tool, "unknown command " + arg);
  }
  if (command == nullptr) return UsageErrorOf(tool, "no command given");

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
