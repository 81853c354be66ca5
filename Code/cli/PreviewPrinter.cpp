/*
 * Prints the controller's item list either as JSON lines or as "old → new" lines for a terminal.
 * printPreview() fetches the items once and goes over them twice, first to learn how many folders
 * will appear and then to print. Names are file system bytes: they are turned into UTF-16 text for
 * escaping or for placing change marks, whose offsets count UTF-16 units, and then back into
 * bytes.
 */
#include "cli/PreviewPrinter.h"

#include <unicode/utf16.h>

#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include "actions/RenameActionHelper.h"
#include "app/MainController.h"
#include "engine/store/ObjectContext.h"
#include "engine/store/Records.h"
#include "platform/TextEncoding.h"

namespace velmora::cli {
namespace {

constexpr const char* kReverse = "\x1b[7m";
// Ends reverse video only, where a full reset would also drop colours set around the name. The
// caret likewise restores just the foreground colour.
constexpr const char* kNormal = "\x1b[27m";
constexpr const char* kCaret = "\x1b[36m\xe2\x80\xb8\x1b[39m";  // a cyan U+2038 caret

// Expects a code point that is not a surrogate; jsonStringForName() escapes those before it gets
// here. U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void appendCodePointUtf8(std::string& out, UChar32 c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string scriptText(const std::optional<std::string>& stored) {
  // The stored text goes into the JSON line unquoted, so it is used only if it decodes; anything
  // else would break the whole line for its reader.
  if (!stored || !decodeChangeScript(*stored)) return "null";
  return *stored;  // compact JSON as the engine wrote it
}

}  // namespace

std::string jsonStringForName(const std::string& bytes) {
  const icu::UnicodeString text = platform::fromFileSystemBytes(bytes);
  std::string out = "\"";
  for (int32_t i = 0; i < text.length();) {
    // Reads a surrogate pair as one code point of length 2. A surrogate without its partner comes
    // back as itself with length 1, and so reaches the escape branch below.
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || U_IS_SURROGATE(c)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      out += escape;
    } else {
      appendCodePointUtf8(out, c);
    }
  }
  return out + "\"";
}

std::string markedName(const std::string& bytes, const std::string& scriptJson) {
  const std::optional<ChangeScript> script = decodeChangeScript(scriptJson);
  // Without a usable script the name is returned byte for byte, with no conversion.
  if (!script || script->empty()) return bytes;
  const icu::UnicodeString text = platform::fromFileSystemBytes(bytes);
  const int32_t length = text.length();
  std::vector<bool> marked(static_cast<std::size_t>(length), false);
  std::set<int32_t> carets;
  for (const ChangeScriptEntry& entry : *script) {
    if (entry.kind == ChangeScriptEntry::Kind::Position) {
      // A position may equal the length: in "abc", 3 puts the caret after the "c". Equal positions
      // give one caret, as this is a set.
      if (entry.location >= 0 && entry.location <= length) carets.insert(entry.location);
    } else {
      // Entries beyond the displayed text are left out, the others still drawn.
      for (int32_t i = std::max(0, entry.location);
           i < std::min(length, entry.location + entry.length); ++i) {
        // The range is cut to the text: location 2 with length 5 in a name of 4 units marks units
        // 2 and 3.
        marked[static_cast<std::size_t>(i)] = true;
      }
    }
  }
  std::string out;
  bool inverse = false;
  // Runs up to and including `length` so that a caret at the end is drawn; the break below then
  // stops before any unit is read there.
  for (int32_t i = 0; i <= length;) {
    if (carets.count(i) != 0) {
      // Reverse video is suspended around the caret so that it looks the same inside a marked
      // range, then resumed, which keeps `inverse` true to the terminal's state.
      if (inverse) out += kNormal;
      out += kCaret;
      if (inverse) out += kReverse;
    }
    if (i == length) break;
    const bool want = marked[static_cast<std::size_t>(i)];
    if (want != inverse) {
      out += want ? kReverse : kNormal;
      inverse = want;
    }
    const UChar32 c = text.char32At(i);
    // Moves by whole characters, as an escape between the halves of a surrogate pair would split
    // it. The mark of the first half decides for both.
    const int32_t next = i + U16_LENGTH(c);
    out += platform::toFileSystemBytes(icu::UnicodeString(text, i, next - i));
    i = next;
  }
  // A range that reaches the end would otherwise leave the rest of the line reversed.
  if (inverse) out += kNormal;
  return out;
}

std::size_t printPreview(MainController& controller, const PrintOptions& options,
                         std::ostream& out) {
  store::ObjectContext* context = controller.managedObjectContext();
  if (context == nullptr) return 0;
  store::FetchResults items = context->executeFetchRequest(controller.itemListRequest());
  // Uses the same filter as the printing loop, so a folder whose items are all left out does not
  // bring in headings.
  std::set<std::string> folders;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (auto file = items.at<store::FileMO>(i)) {
      if (options.all || file->diff()) folders.insert(file->parentPath());
    }
  }
  const bool headings = !options.json && folders.size() > 1;
  std::string lastFolder;
  std::size_t printed = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto file = items.at<store::FileMO>(i);
    if (file == nullptr || (!options.all && !file->diff())) continue;
    ++printed;
    if (options.json) {
      out << "{\"path\":" << jsonStringForName(file->fullPath())
          << ",\"name\":" << jsonStringForName(file->name())
          << ",\"newName\":" << jsonStringForName(file->finalName())
          << ",\"diff\":" << (file->diff() ? "true" : "false")
          << ",\"isFolder\":" << (file->treatAsFolder() ? "true" : "false")
          << ",\"nameChangeScript\":" << scriptText(file->nameChangeScript())
          << ",\"finalNameChangeScript\":" << scriptText(file->finalNameChangeScript()) << "}\n";
      continue;
    }
    // Compares with the previous printed item only, so a folder's heading appears again if the
    // list order returns to it.
    if (headings && file->parentPath() != lastFolder) {
      lastFolder = file->parentPath();
      out << lastFolder << ":\n";
    }
    const std::string oldName =
        options.marks ? markedName(file->name(), file->nameChangeScript().value_or(""))
                      : file->name();
    const std::string newName =
        options.marks ? markedName(file->finalName(), file->finalNameChangeScript().value_or(""))
                      : file->finalName();
    out << (headings ? "  " : "") << oldName << " \xe2\x86\x92 " << newName << "\n";
  }
  return printed;
}

}  // namespace velmora::cli
