// Every source file includes only its own layer and the layers beneath it, so the folders keep
// showing the architecture:
//   platform/foundation -> graphics -> ui -> host, services -> services -> catalogue
//   -> ads, promotion -> puzzle -> screens -> app
// Layers that share a step (platform/host and platform/services; ads and promotion) stay apart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Layer {
    std::string folder;
    int step;
};

const std::vector<Layer> kLayers = {
    {"platform/foundation", 0}, {"platform/graphics", 1}, {"platform/ui", 2}, {"platform/host", 3},
    {"platform/services", 3},   {"services", 4},          {"catalogue", 5},   {"ads", 6},
    {"promotion", 6},           {"puzzle", 7},            {"screens", 8},     {"app", 9},
};

// The folders whose code is layered; anything else under the root (tests, tools, benchmarks) may
// include the product but is never included by it.
const std::vector<std::string> kProductRoots = {"platform", "services", "catalogue", "ads",
                                                "promotion", "puzzle",  "screens",   "app"};

bool under(const std::string& path, const std::string& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::optional<Layer> layerOf(const std::string& path)
{
    for (const Layer& l : kLayers)
        if (under(path, l.folder))
            return l;
    return std::nullopt;
}

bool inProduct(const std::string& path)
{
    for (const auto& r : kProductRoots)
        if (under(path, r))
            return true;
    return false;
}

// Where an include names a file of the tree, as a path from the root; quoted includes look
// beside the including file first, as the compiler does. Empty for system and generated headers.
std::string resolve(const fs::path& root, const std::string& file, const std::string& name, bool quoted)
{
    std::vector<fs::path> candidates;
    if (quoted)
        candidates.push_back(fs::path(file).parent_path() / name);
    candidates.push_back(fs::path(name));
    for (const auto& c : candidates) {
        const fs::path rel = c.lexically_normal();
        if (!rel.empty() && *rel.begin() != ".." && fs::is_regular_file(root / rel))
            return rel.generic_string();
    }
    return {};
}

// One line per include that runs up or sideways, or leaves the product.
std::vector<std::string> layeringFaults(const fs::path& root)
{
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::vector<std::string> faults;
    for (const auto& top : kProductRoots) {
        if (!fs::is_directory(root / top))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            const std::string file = entry.path().lexically_relative(root).generic_string();
            const auto own = layerOf(file);
            if (!own) {
                faults.push_back(file + ": in no layer");
                continue;
            }
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch m;
                if (!std::regex_search(line, m, include))
                    continue;
                const std::string target = resolve(root, file, m[2], m[1] == "\"");
                if (target.empty())
                    continue;
                const std::string where = file + ":" + std::to_string(number) + " includes " + target;
                if (!inProduct(target)) {
                    faults.push_back(where + " (outside the product)");
                    continue;
                }
                const auto theirs = layerOf(target);
                if (!theirs)
                    faults.push_back(where + " (in no layer)");
                else if (theirs->step > own->step)
                    faults.push_back(where + " (" + theirs->folder + " is above " + own->folder + ")");
                else if (theirs->step == own->step && theirs->folder != own->folder)
                    faults.push_back(where + " (" + theirs->folder + " is beside " + own->folder + ")");
            }
        }
    }
    return faults;
}

TEST(Layering, NoSourceFileIncludesALayerAboveOrBesideItsOwn)
{
    EXPECT_THAT(layeringFaults(HDW_TEST_SOURCE_DIR), testing::IsEmpty());
}

class LayeringFixture : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("layering-" + std::to_string(::getpid()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& file, const std::string& text)
    {
        fs::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file) << text;
    }

    fs::path root_;
};

TEST_F(LayeringFixture, FindsIncludesThatRunUpSidewaysOrOutOfTheProduct)
{
    // Headers that the sources below include.
    for (const char* h : {"platform/foundation/Clock.h", "platform/graphics/Canvas.h", "platform/ui/View.h",
                          "platform/services/Ad.h", "services/Zovuru.h", "services/util/Hash.h", "ads/Banner.h",
                          "promotion/More.h", "screens/Grid.h", "tests/support/TestLoop.h"})
        write(h, "#pragma once\n");

    struct Case {
        const char* file;
        const char* text;
    };
    const Case cases[] = {
        // Allowed: down, within a layer, its sub-folders, both peers from above, beside the file.
        {"platform/ui/Button.cpp", "#include \"platform/graphics/Canvas.h\"\n#include <platform/foundation/Clock.h>\n"},
        {"services/util/Hash.cpp", "#include \"services/Zovuru.h\"\n#include \"Hash.h\"\n"},
        {"puzzle/Board.cpp", "#include \"ads/Banner.h\"\n#include \"promotion/More.h\"\n"},
        {"app/main/main.cpp", "#include \"screens/Grid.h\"\n#include <memory>\n#include \"generated.h\"\n"},
        {"catalogue/Note.cpp", "// #include \"screens/Grid.h\" is not an include\n"},
        // Faults.
        {"platform/graphics/Renderer.cpp", "#include <cairo.h>\n\n  #  include \"platform/ui/View.h\"\n"},
        {"platform/graphics/Pic.cpp", "#include \"../ui/View.h\"\n"},
        {"platform/host/Host.cpp", "#include \"platform/services/Ad.h\"\n"},
        {"ads/Banner.cpp", "#include <promotion/More.h>\n"},
        {"catalogue/Store.cpp", "#include \"tests/support/TestLoop.h\"\n"},
        {"platform/extra/Odd.cpp", "\n"},
    };
    for (const auto& c : cases)
        write(c.file, c.text);

    EXPECT_THAT(layeringFaults(root_),
                testing::UnorderedElementsAre(
                    "platform/graphics/Renderer.cpp:3 includes platform/ui/View.h (platform/ui is above platform/graphics)",
                    "platform/graphics/Pic.cpp:1 includes platform/ui/View.h (platform/ui is above platform/graphics)",
                    "platform/host/Host.cpp:1 includes platform/services/Ad.h (platform/services is beside platform/host)",
                    "ads/Banner.cpp:1 includes promotion/More.h (promotion is beside ads)",
                    "catalogue/Store.cpp:1 includes tests/support/TestLoop.h (outside the product)",
                    "platform/extra/Odd.cpp: in no layer"));
}

}  // namespace
