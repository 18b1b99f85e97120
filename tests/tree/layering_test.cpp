// The layering of the source tree, read from the #include lines of every file:
//  - Qt only in forms (ui/ folders), the Qt seams (platform/qt/) and the program's entry point;
//  - board/, agsi/, agdi/, regtool/ and platform/ include nothing of app/;
//  - inside app/ the folders look down only: main -> link, windows, disasm, debuginfo -> model;
//  - no two units (a .h/.cpp pair) and no two folders include each other, directly or in a ring;
//  - app/model holds no form: no ui/ folder lives under it.
// A failure names the file and the include.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string target; // as written between the quotes or angle brackets
    bool system = false;
    int line = 0;
};

struct SourceFile {
    std::string path; // from the repository root, '/' separators
    std::vector<Include> includes;
};

const std::vector<std::string> kSourceRoots = {"app", "board", "platform", "agsi", "agdi", "regtool"};

fs::path SourceDir() {
    const char *dir = std::getenv("VEXO_SOURCE_DIR");
    return dir != nullptr ? fs::path(dir) : fs::path(__FILE__).parent_path().parent_path().parent_path();
}

std::vector<Include> ReadIncludes(const fs::path &file) {
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const std::size_t hash = text.find_first_not_of(" \t");
        if (hash == std::string::npos || text[hash] != '#') continue;
        const std::size_t word = text.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || text.compare(word, 7, "include") != 0) continue;
        const std::size_t open = text.find_first_of("\"<", word + 7);
        if (open == std::string::npos) continue;
        const std::size_t close = text.find(text[open] == '"' ? '"' : '>', open + 1);
        if (close == std::string::npos) continue;
        found.push_back({text.substr(open + 1, close - open - 1), text[open] == '<', line});
    }
    return found;
}

std::vector<SourceFile> ReadTree(const fs::path &root, const std::vector<std::string> &folders) {
    std::vector<SourceFile> files;
    for (const std::string &folder : folders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto &entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            files.push_back({fs::relative(entry.path(), root).generic_string(), ReadIncludes(entry.path())});
        }
    }
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
    return files;
}

bool StartsWith(const std::string &text, const std::string &prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Where(const SourceFile &file, const Include &include) {
    return file.path + ":" + std::to_string(include.line) + ": #include " + (include.system ? "<" : "\"") +
           include.target + (include.system ? ">" : "\"");
}

bool IsQtHeader(const Include &include) {
    const std::string &t = include.target;
    return StartsWith(t, "Qt") ||
           (t.size() > 1 && t[0] == 'Q' && std::isupper(static_cast<unsigned char>(t[1])));
}

bool MayUseQt(const std::string &path) {
    return path.find("/ui/") != std::string::npos || StartsWith(path, "platform/qt/") ||
           path == "app/main/main.cpp";
}

// The folder of a file as the layering sees it: "app/model", "board", ...; the forms of every ui/
// folder form one layer above all logic ("ui"), and so does the program's entry point.
std::string LayerOf(const std::string &path) {
    // The plug-ins' own dialog views sit above their plug-in only.
    if (StartsWith(path, "agsi/ui/")) return "agsi/ui";
    // The driver's set-up dialogs and boxes likewise sit above the driver only.
    if (StartsWith(path, "agdi/ui/")) return "agdi/ui";
    if (path.find("/ui/") != std::string::npos || path == "app/main/main.cpp") return "ui";
    if (StartsWith(path, "app/")) {
        const std::size_t slash = path.find('/', 4);
        return slash == std::string::npos ? "app" : path.substr(0, slash);
    }
    return path.substr(0, path.find('/'));
}

// What each folder may include of the others (the folder itself always).
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"platform", {}},
    {"board", {"platform"}},
    {"app/model", {"board", "platform"}},
    {"app/disasm", {"app/model", "board", "platform"}},
    {"app/debuginfo", {"app/model", "board", "platform"}},
    {"app/link", {"app/model", "board", "platform"}},
    {"app/windows", {"app/model", "app/disasm", "app/debuginfo", "app/link", "board", "platform"}},
    {"app/main",
     {"app/model", "app/disasm", "app/debuginfo", "app/link", "app/windows", "board", "platform"}},
    {"agsi", {"platform"}},
    {"agsi/ui", {"agsi", "platform"}},
    {"agdi", {"board", "platform"}},
    {"agdi/ui", {"agdi", "board", "platform"}},
    {"regtool", {"platform"}},
    {"ui",
     {"app/model", "app/disasm", "app/debuginfo", "app/link", "app/windows", "app/main", "board",
      "platform"}},
};

std::string Unit(const std::string &path) {
    return path.substr(0, path.rfind('.'));
}

// Rings in a graph, each reported once as the path around it.
std::vector<std::vector<std::string>> Rings(const std::map<std::string, std::set<std::string>> &graph) {
    std::vector<std::vector<std::string>> rings;
    std::map<std::string, int> state; // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string &)> visit = [&](const std::string &node) {
        state[node] = 1;
        path.push_back(node);
        const auto edges = graph.find(node);
        if (edges != graph.end()) {
            for (const std::string &next : edges->second) {
                if (state[next] == 1) {
                    const auto from = std::find(path.begin(), path.end(), next);
                    std::vector<std::string> ring(from, path.end());
                    ring.push_back(next);
                    rings.push_back(ring);
                } else if (state[next] == 0) {
                    visit(next);
                }
            }
        }
        path.pop_back();
        state[node] = 2;
    };
    for (const auto &[node, edges] : graph)
        if (state[node] == 0) visit(node);
    return rings;
}

std::string Join(const std::vector<std::string> &ring) {
    std::string text;
    for (const std::string &node : ring)
        text += (text.empty() ? "" : " -> ") + node;
    return text;
}

// Each rule: the findings in `files`, one text each (empty: the rule holds).

std::vector<std::string> QtOutsideForms(const std::vector<SourceFile> &files) {
    std::vector<std::string> found;
    for (const SourceFile &file : files)
        for (const Include &include : file.includes)
            if (include.system && IsQtHeader(include) && !MayUseQt(file.path))
                found.push_back(Where(file, include) +
                                " (Qt outside a ui/ folder, platform/qt/ and main.cpp)");
    return found;
}

std::vector<std::string> UpwardIncludes(const std::vector<SourceFile> &files) {
    std::vector<std::string> found;
    for (const SourceFile &file : files) {
        const std::string from = LayerOf(file.path);
        const auto allowed = kAllowed.find(from);
        if (allowed == kAllowed.end()) {
            found.push_back(file.path + ": a folder the layering does not know");
            continue;
        }
        for (const Include &include : file.includes) {
            if (include.system) continue;
            const std::string to = LayerOf(include.target);
            if (to == from || !kAllowed.count(to)) continue; // own folder, or not a folder of ours
            if (!allowed->second.count(to))
                found.push_back(Where(file, include) + " (" + from + " may not include " + to + ")");
        }
    }
    return found;
}

std::vector<std::string> UnitRings(const std::vector<SourceFile> &files) {
    std::map<std::string, std::set<std::string>> graph;
    std::map<std::pair<std::string, std::string>, std::string> why;
    for (const SourceFile &file : files) {
        for (const Include &include : file.includes) {
            if (include.system || !kAllowed.count(LayerOf(include.target))) continue;
            const std::string from = Unit(file.path), to = Unit(include.target);
            if (from == to) continue;
            graph[from].insert(to);
            why.emplace(std::make_pair(from, to), Where(file, include));
        }
    }
    std::vector<std::string> found;
    for (const auto &ring : Rings(graph)) {
        std::string text = "units in a ring: " + Join(ring);
        for (std::size_t k = 0; k + 1 < ring.size(); ++k)
            text += "\n  " + why[{ring[k], ring[k + 1]}];
        found.push_back(text);
    }
    return found;
}

std::vector<std::string> FolderRings(const std::vector<SourceFile> &files) {
    std::map<std::string, std::set<std::string>> graph;
    for (const SourceFile &file : files)
        for (const Include &include : file.includes) {
            const std::string from = LayerOf(file.path), to = LayerOf(include.target);
            if (!include.system && from != to && kAllowed.count(to)) graph[from].insert(to);
        }
    std::vector<std::string> found;
    for (const auto &ring : Rings(graph))
        found.push_back("folders in a ring: " + Join(ring));
    return found;
}

// The model is the simulated target alone: its views live with the program views or the windows.
std::vector<std::string> FormsInTheModel(const fs::path &root) {
    std::vector<std::string> found;
    const fs::path model = root / "app/model";
    if (!fs::is_directory(model)) return found;
    for (const auto &entry : fs::recursive_directory_iterator(model))
        if (entry.is_directory() && entry.path().filename() == "ui")
            found.push_back(fs::relative(entry.path(), root).generic_string() +
                            ": a ui/ folder under app/model (forms live above the model)");
    return found;
}

class Layering : public ::testing::Test {
  protected:
    void SetUp() override {
        files_ = ReadTree(SourceDir(), kSourceRoots);
        ASSERT_FALSE(files_.empty()) << "no sources under " << SourceDir();
    }
    static void ExpectNone(const std::vector<std::string> &found) {
        for (const std::string &text : found)
            ADD_FAILURE() << text;
    }
    std::vector<SourceFile> files_;
};

TEST_F(Layering, QtOnlyInFormsSeamsAndTheEntryPoint) {
    ExpectNone(QtOutsideForms(files_));
}

TEST_F(Layering, FoldersIncludeOnlyTheFoldersBelowThem) {
    ExpectNone(UpwardIncludes(files_));
}

TEST_F(Layering, NoUnitsInARing) {
    ExpectNone(UnitRings(files_));
}

TEST_F(Layering, NoFoldersInARing) {
    ExpectNone(FolderRings(files_));
}

TEST_F(Layering, NoFormsInTheModel) {
    ExpectNone(FormsInTheModel(SourceDir()));
}

// The rules above must see a broken tree: a scratch tree with one fault of each kind.
TEST(LayeringCheck, SeesEachKindOfFault) {
    const fs::path root = fs::temp_directory_path() / ("vexo-layering-" + std::to_string(::getpid()));
    fs::create_directories(root / "app/model");
    fs::create_directories(root / "board");
    std::ofstream(root / "app/model/a.h") << "#pragma once\n";
    std::ofstream(root / "app/model/a.cpp") << "#include \"app/model/b.h\"\n#include <QWidget>\n";
    std::ofstream(root / "app/model/b.h") << "#pragma once\n";
    std::ofstream(root / "app/model/b.cpp") << "#include \"app/model/a.h\"\n#include \"app/main/x.h\"\n";
    std::ofstream(root / "board/c.cpp") << "  #  include \"app/model/a.h\"\n";
    const std::vector<SourceFile> files = ReadTree(root, kSourceRoots);
    EXPECT_TRUE(FormsInTheModel(root).empty());
    fs::create_directories(root / "app/model/timers/ui");
    EXPECT_EQ(FormsInTheModel(root).size(), 1u);
    fs::remove_all(root);

    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(QtOutsideForms(files).size(), 1u);
    EXPECT_EQ(UpwardIncludes(files).size(), 2u); // model -> main, board -> app/model
    EXPECT_EQ(UnitRings(files).size(), 1u);      // a <-> b
}

} // namespace
