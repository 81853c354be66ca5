/*
 * Turns the argument list into an Options value in one pass from left to right, without touching
 * files or looking up actions. Words that are not options become the export file, the action to
 * describe or a path, depending on the command. Step and global settings stay as text pairs in the
 * order given; their keys and values are checked later, against the parameters they name. The
 * first error ends the parse with a message.
 */
#include "cli/CommandLine.h"

#include <set>

namespace velmora::cli {
namespace {

// Splits at the first '=' so that the value may contain more of them: "a=b=c" gives "a" and "b=c".
// "key=" is accepted with an empty value, while "=x" and text without '=' are refused and leave
// `out` as it was.
bool splitKeyValue(const std::string& text, std::pair<std::string, std::string>& out) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) return false;
  out = {text.substr(0, equals), text.substr(equals + 1)};
  return true;
}

}  // namespace

// Written by hand apart from the parser, so an option added or renamed there has to be changed
// here too. The same holds for the settings in brackets, such as processFolders=0, which repeat
// what the parser stores.
const char* usageText() {
  return "usage: velmora-cli [COMMAND] [OPTION | PATH]... [-- PATH...]\n"
         "\n"
         "Commands:\n"
         "  preview          show the new names (the default command)\n"
         "  rename           rename the items, asking before each rename unless --yes\n"
         "  export FILE      save the list of current and new names to FILE\n"
         "  actions          list the actions: category, menu text, action name\n"
         "  describe NAME    list the parameters of an action: key, type, default, label, choices\n"
         "  help             show this text\n"
         "\n"
         "Steps (applied in order; without any, the desktop application's saved steps):\n"
         "  --step NAME      add a step: an action name or menu text (see 'actions')\n"
         "  --set KEY=VALUE  set a parameter of the step before it (see 'describe NAME')\n"
         "  --off            switch the step before it off\n"
         "\n"
         "Settings for this run:\n"
         "  --global KEY=VALUE   change a global setting\n"
         "  -r, --recursive      include the contents of folders (processSubfolders=1)\n"
         "  --files-only         leave folders alone (processFolders=0)\n"
         "  --folders-only       leave files alone (processFiles=0)\n"
         "  --yes                do not ask before renaming (interactiveMode=0)\n"
         "\n"
         "Items and output:\n"
         "  --paths-from FILE    read more paths from FILE, one per line ('-': standard input)\n"
         "  -0                   the paths of --paths-from are separated by NUL bytes\n"
         "  --all                show unchanged items too\n"
         "  --json               one JSON object per item\n"
         "  --color WHEN         auto, always or never: mark the changed characters\n"
         "  --list-format N      export: 0, 1 or 2\n"
         "  --affected-only      export: only the items whose names change\n"
         "\n"
         "Exit status: 0 done, 1 some item failed or was refused or the run was stopped,\n"
         "2 a usage error, no steps or no usable items.\n";
}

std::optional<Options> parseCommandLine(const std::vector<std::string>& arguments,
                                        std::string* error) {
  static const std::set<std::string> kCommands{"preview", "rename",   "export",
                                               "actions", "describe", "help"};
  Options options;
  std::size_t i = 0;
  // A command is recognized only as the first argument; later the same word is an ordinary path.
  // To preview an item called "rename", put "--" or another argument before it, or write
  // "./rename".
  if (!arguments.empty() && kCommands.count(arguments[0]) != 0) {
    options.command = arguments[0];
    i = 1;
  }
  auto fail = [&](const std::string& message) {
    if (error != nullptr) *error = message;
    return std::nullopt;
  };
  // Takes the next argument as the option's value and moves `i` onto it, so that the loop's own
  // ++i then steps past it. The value is not examined: in "--step --off" the step is named
  // "--off". Returns false when the option is the last argument.
  auto value = [&](const std::string& option, std::string& out) {
    if (i + 1 >= arguments.size()) return false;
    out = arguments[++i];
    (void)option;
    return true;
  };
  bool onlyPaths = false;
  // Both flags are cleared by the first plain argument, which may come after options: "export
  // --json out.txt a b" writes to out.txt and has the paths a and b.
  bool needExportFile = options.command == "export";
  bool needDescribeName = options.command == "describe";
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" and an empty argument count as plain arguments. After "--" everything does, so
    // "export -- -list.txt" names a file that starts with a dash.
    if (onlyPaths || argument.empty() || argument[0] != '-' || argument == "-") {
      if (needExportFile) {
        options.exportFile = argument;
        needExportFile = false;
      } else if (needDescribeName) {
        options.describeName = argument;
        needDescribeName = false;
      } else {
        options.paths.push_back(argument);
      }
      continue;
    }
    std::string text;
    if (argument == "--") {
      onlyPaths = true;
    } else if (argument == "--step") {
      if (!value(argument, text)) return fail("--step needs an action name");
      options.steps.push_back({text, {}});
    } else if (argument == "--set") {
      if (!value(argument, text)) return fail("--set needs KEY=VALUE");
      if (options.steps.empty()) return fail("--set " + text + " comes before any --step");
      std::pair<std::string, std::string> setting;
      if (!splitKeyValue(text, setting)) return fail("--set needs KEY=VALUE, not \"" + text + "\"");
      // A setting belongs to the latest step, which is why the check for an empty list comes
      // first: back() on an empty vector is undefined. In "--step A --set k=1 --step B --off", A
      // gets k=1 and B gets active=0.
      options.steps.back().settings.push_back(setting);
    } else if (argument == "--off") {
      if (options.steps.empty()) return fail("--off comes before any --step");
      // Switching off is an ordinary parameter, so a later "--set active=1" for the same step
      // turns it on again.
      options.steps.back().settings.push_back({"active", "0"});
    } else if (argument == "--global") {
      if (!value(argument, text)) return fail("--global needs KEY=VALUE");
      std::pair<std::string, std::string> setting;
      if (!splitKeyValue(text, setting)) {
        return fail("--global needs KEY=VALUE, not \"" + text + "\"");
      }
      options.globals.push_back(setting);
    } else if (argument == "-r" || argument == "--recursive") {
      // The shortcuts join the same list as --global and are applied in order, so with "-r
      // --global processSubfolders=0" the 0 wins.
      options.globals.push_back({"processSubfolders", "1"});
    } else if (argument == "--files-only") {
      options.globals.push_back({"processFolders", "0"});
    } else if (argument == "--folders-only") {
      options.globals.push_back({"processFiles", "0"});
    } else if (argument == "--yes") {
      options.yes = true;
      // Recorded twice: as the flag and as the setting that shouldInteract() reads. A later
      // "--global interactiveMode=1" changes the setting but leaves the flag true.
      options.globals.push_back({"interactiveMode", "0"});
    } else if (argument == "--paths-from") {
      if (!value(argument, text))
        return fail("--paths-from needs a file (or - for standard input)");
      options.pathsFrom.push_back(text);
    } else if (argument == "-0") {
      options.nulSeparated = true;
    } else if (argument == "--all") {
      options.all = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--color") {
      if (!value(argument, text)) return fail("--color needs auto, always or never");
      if (text == "auto") {
        options.color = Color::Auto;
      } else if (text == "always") {
        options.color = Color::Always;
      } else if (text == "never") {
        options.color = Color::Never;
      } else {
        return fail("--color takes auto, always or never, not \"" + text + "\"");
      }
    } else if (argument == "--list-format") {
      if (!value(argument, text) || (text != "0" && text != "1" && text != "2")) {
        return fail("--list-format takes 0, 1 or 2");
      }
      // The check above leaves a single digit from 0 to 2, so subtracting '0' gives the number:
      // '2' becomes 2.
      options.listFormat = text[0] - '0';
    } else if (argument == "--affected-only") {
      options.affectedOnly = true;
    } else if (argument == "-h" || argument == "--help") {
      options.command = "help";
    } else {
      return fail("unknown option " + argument);
    }
  }
  // Can be decided only now, since the name may follow any number of options.
  if (needExportFile) return fail("export needs the file to write");
  if (needDescribeName) return fail("describe needs an action name");
  return options;
}

}  // namespace velmora::cli
