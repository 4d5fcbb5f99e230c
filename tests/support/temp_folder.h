#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // The names of what the folder holds, sorted.
  std::vector<std::string> Entries() const;
  // Writes a file of these bytes into the folder and returns its name.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;
  // A 4 TiB file of holes, larger than any machine's memory, that takes no disk space. Returns
  // its name, or nothing where the file system cannot hold it.
  std::optional<std::string> HugeSparseFile() const;

 private:
  std::filesystem::path path_;
};

std::string ReadBytes(const std::string& fileName);
void WriteBytes(const std::string& fileName, const std::string& bytes);
