/*
 * Scans the source files below the source root and reports #include lines that break the layering
 * between libraries. Directions holds the permitted dependencies, and ReadPublicHeaders collects
 * the public headers from the CMake files. FaultsIn passes the lines of .h and .cpp files to
 * IncludeFault, which judges one line by text alone, without running the preprocessor. One test
 * applies this to the real tree, the other feeds IncludeFault made-up lines to prove that it tells
 * wrong from right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each library's folder below src/, and the libraries it may include, its own aside.
const std::map<std::string, std::set<std::string>>& Directions() {
  // Permissions are not inherited through another library: processing lists platform/runtime
  // itself although data, which it may include, already does. A new library needs an entry here,
  // or its files count as lying in no library's folder.
  static const std::map<std::string, std::set<std::string>> directions = {
      {"platform/runtime", {}},
      {"platform/widgets", {"platform/runtime"}},
      {"data", {"platform/runtime"}},
      {"processing", {"data", "platform/runtime"}},
      {"window", {"processing", "data", "platform/widgets", "platform/runtime"}},
  };
  return directions;
}

// "<library>/<header>" for every header a library's CMakeLists.txt makes public.
using PublicHeaders = std::set<std::string>;

std::string ReadText(const fs::path& path) {
  // A file that cannot be opened yields an empty text, so its library ends up with no public
  // headers.
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

PublicHeaders ReadPublicHeaders(const fs::path& sourceRoot) {
  PublicHeaders headers;
  // The first word in the parentheses is skipped and the rest, line breaks included, is captured
  // up to the closing one. A call with the words "data data_file.h record_line.h" would thus give
  // data/data_file.h and data/record_line.h. Only the first call in a file is read.
  const std::regex call(R"(personnel_public_headers\(\s*\w+([^)]*)\))");
  for (const auto& [library, allowed] : Directions()) {
    const std::string text = ReadText(sourceRoot / library / "CMakeLists.txt");
    std::smatch found;
    if (!std::regex_search(text, found, call)) continue;
    std::istringstream names(found[1].str());
    for (std::string name; names >> name;) headers.insert(library + "/" + name);
  }
  return headers;
}

// The library a file below src/ belongs to, by its folder.
std::optional<std::string> LibraryOf(const std::string& file) {
  for (const auto& [library, allowed] : Directions()) {
    // The added slash keeps a folder such as "database" from matching "data". No further slash may
    // follow, so data/data_file.h belongs to data but a file in a subfolder of data belongs to no
    // library. IncludeFault uses this for header names too.
    if (file.starts_with(library + "/") &&
        file.find('/', library.size() + 1) == std::string::npos) {
      return library;
    }
  }
  return std::nullopt;
}

// Goes by the capital Q alone, so QString counts and vector does not.
bool IsQtHeader(const std::string& header) { return !header.empty() && header[0] == 'Q'; }

// What is wrong with `file` (a path below src/) including `line`'s header, or nothing. A quoted
// name without a folder is a private header beside the file; one with a folder is a public
// header of the library it names, which must be the file's own or one it may include. No name
// climbs out with "..". Qt's headers belong to the widgets library's own .cpp files and private
// headers.
std::optional<std::string> IncludeFault(const std::string& file, const std::string& line,
                                        const PublicHeaders& publicHeaders,
                                        const std::set<std::string>& filesBelowSrc) {
  // Anchored at the line start with blanks allowed around the hash, so "  #  include <QFile>" is
  // caught, while an include behind // or one naming a macro is passed over.
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::smatch found;
  if (!std::regex_search(line, found, include)) return std::nullopt;
  const bool quoted = found[1] == "\"";
  const std::string header = found[2];
  const std::optional<std::string> library = LibraryOf(file);
  if (!library) return "lies in no library's folder";
  if (!quoted) {
    if (!IsQtHeader(header)) return std::nullopt;
    // The widgets library's public headers must stay free of Qt because other libraries include
    // them. A header counts as private simply by being absent from publicHeaders, as qt_support.h
    // is.
    const bool widgetsOwnFile =
        *library == "platform/widgets" && (file.ends_with(".cpp") || !publicHeaders.contains(file));
    if (widgetsOwnFile) return std::nullopt;
    return "includes Qt outside the widgets library's own files";
  }
  // Tested before the folder rules so that such a path gets this reason, not the one for an
  // unknown library.
  if (header.find("..") != std::string::npos) return "climbs out of its folder with \"..\"";
  if (header.find('/') == std::string::npos) {
    const std::string beside = *library + "/" + header;
    // The name is looked up in the including file's own folder: "qt_support.h" from
    // window/unit1.cpp becomes window/qt_support.h, which is not there. Names without the .h
    // ending, such as a .moc file, pass without a lookup.
    if (filesBelowSrc.contains(beside) || !header.ends_with(".h")) return std::nullopt;
    return "names no header beside it";
  }
  const std::optional<std::string> target = LibraryOf(header);
  if (!target) return "names no library's header";
  // The at call cannot fail, since LibraryOf returns only keys of Directions. Direction is judged
  // before privacy, so an include wrong on both counts is reported as going the wrong way.
  if (*target != *library && !Directions().at(*library).contains(*target)) {
    return "includes " + *target + ", against the direction of the libraries";
  }
  // This holds for the file's own library as well: a private header must be named without its
  // folder, even from beside it.
  if (!publicHeaders.contains(header)) return "includes a header its library keeps private";
  return std::nullopt;
}

struct Fault {
  std::string file;
  std::string line;
  std::string why;
};

std::vector<Fault> FaultsIn(const fs::path& sourceRoot, const PublicHeaders& publicHeaders) {
  // Gathered completely before any line is judged, because an include may name a file the walk has
  // not reached yet. The set also keeps the reports in path order.
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(sourceRoot)) {
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), sourceRoot).string());
  }
  std::vector<Fault> faults;
  for (const std::string& file : files) {
    if (!file.ends_with(".h") && !file.ends_with(".cpp")) continue;
    std::ifstream text(sourceRoot / file);
    for (std::string line; std::getline(text, line);) {
      if (auto why = IncludeFault(file, line, publicHeaders, files)) {
        faults.push_back({file, line, *why});
      }
    }
  }
  return faults;
}

TEST(IncludesTest, EverySourceFileIncludesOnlyWhatItsLibraryMay) {
  const fs::path root = PERSONNEL_SOURCE_DIR;
  const PublicHeaders publicHeaders = ReadPublicHeaders(root);
  // These two known headers show that the CMake files were found and parsed. Without them, correct
  // includes would be reported as private, so the test stops here instead.
  ASSERT_TRUE(publicHeaders.contains("platform/widgets/memo.h"));
  ASSERT_TRUE(publicHeaders.contains("processing/sorting.h"));
  for (const Fault& fault : FaultsIn(root, publicHeaders)) {
    ADD_FAILURE() << fault.file << ": " << fault.line << ": " << fault.why;
  }
}

// The check itself, on includes that break each rule and on the allowed kinds beside them.
TEST(IncludesTest, EachWrongIncludeIsFound) {
  const PublicHeaders publicHeaders = {"platform/runtime/strings.h", "platform/widgets/memo.h",
                                       "data/data_file.h", "processing/sorting.h",
                                       "window/unit1.h"};
  // qt_support.h and sort_order.h exist on this list but not among the public headers, which makes
  // them private.
  const std::set<std::string> files = {"platform/widgets/qt_support.h", "processing/sort_order.h"};
  struct Case {
    const char* file;
    const char* line;
    bool allowed;
  };
  const Case cases[] = {
      {"data/data_file.cpp", R"(#include "platform/runtime/strings.h")", true},
      {"window/unit1.cpp", R"(#include "processing/sorting.h")", true},
      {"processing/quicksort.cpp", R"(#include "sort_order.h")", true},
      {"platform/widgets/memo.cpp", "#include <QTextDocument>", true},
      {"platform/widgets/qt_support.h", "#include <QString>", true},
      {"window/unit1.cpp", "#include <vector>", true},
      {"data/data_file.cpp", R"(#include "platform/widgets/memo.h")", false},
      {"data/record_line.cpp", R"(#include "processing/sorting.h")", false},
      {"platform/runtime/strings.cpp", R"(#include "data/data_file.h")", false},
      {"processing/sorting.cpp", R"(#include "window/unit1.h")", false},
      {"platform/runtime/strings.cpp", R"(#include "../../data/data_file.h")", false},
      {"platform/widgets/memo.cpp", R"(#include "../runtime/strings.h")", false},
      {"window/unit1.cpp", R"(#include "platform/widgets/qt_support.h")", false},
      {"window/unit1.cpp", R"(#include "qt_support.h")", false},
      {"window/unit1.cpp", "#include <QWidget>", false},
      {"platform/widgets/memo.h", "#include <QPlainTextEdit>", false},
      {"data/data_file.cpp", "  #  include <QFile>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.line);
    // Only the verdict is compared, not the reason, so a row still passes if a different rule
    // refuses it.
    EXPECT_EQ(!IncludeFault(c.file, c.line, publicHeaders, files).has_value(), c.allowed);
  }
}

}  // namespace
