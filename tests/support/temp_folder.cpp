/*
 * Gives a test its own folder and helpers to fill and read it. The constructor creates the folder
 * or throws, and the destructor removes it without throwing.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempFolder::TempFolder() {
  // mkdtemp replaces the six X characters in place, so the pattern must be a writable string; it
  // then holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "personnel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // A test may have taken rights away from the folder, and its entries cannot be removed without
  // them. Only the folder itself gets them back, not folders inside it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so sorting lets tests compare against a plain list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TempFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  const std::string fileName = File(name);
  WriteBytes(fileName, bytes);
  return fileName;
}

std::optional<std::string> TempFolder::HugeSparseFile() const {
  const std::string fileName = WriteFile("huge.dat", "");
  std::error_code error;
  // 1 << 42 bytes is 4 TiB. Growing the file writes no data; if it fails, the empty file stays
  // until the folder is removed.
  std::filesystem::resize_file(fileName, std::uintmax_t{1} << 42, error);
  if (error) return std::nullopt;
  return fileName;
}

std::string ReadBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + fileName);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& fileName, const std::string& bytes) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + fileName);
}
