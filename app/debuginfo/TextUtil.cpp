#include "app/debuginfo/TextUtil.h"

#include <filesystem>
#include <system_error>

#include "app/model/vars.h"

namespace fs = std::filesystem;

std::string LowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string UpperCase(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

std::string FileNamePart(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderOf(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

static std::string FindInFolder(const std::string& folder, const std::string& name) {
  if (name.empty()) return {};
  std::error_code ec;
  fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  fs::path exact = dir / name;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  std::string wanted = LowerCase(name);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (LowerCase(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return it->path().string();
  }
  return {};
}

std::string FindSourceFile(const std::string& pathInFile, const std::string& folder1, const std::string& folder2) {
  std::error_code ec;
  if (!pathInFile.empty() && pathInFile.find('\\') == std::string::npos && fs::is_regular_file(pathInFile, ec))
    return pathInFile;
  std::string name = FileNamePart(pathInFile);
  for (const std::string* folder : {&folder1, &folder2}) {
    std::string found = FindInFolder(*folder, name);
    if (!found.empty()) return found;
  }
  return {};
}

std::string ProjectFolder() { return FolderOf(ProjectSettings.ProjectFile); }
