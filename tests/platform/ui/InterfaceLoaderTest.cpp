/*
 * Tests building a view controller's views from a JSON interface file kept in the bundle's
 * resource directory. Each test points the bundle at a fresh temporary directory, writes files
 * named name.ui there and reloads the bundle so it sees them, while an installed image provider
 * returns an 8 by 8 image for any name but "missing". The Grid controller registers outlets and
 * one action by name in its constructor, and the loader matches the file's "outlet" and "action"
 * keys against them when the view first loads, recording a reason in interfaceError when a file is
 * bad.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestLoop.h"

using namespace platform;
using testing_support::VirtualLoopTest;

namespace {

// Is both controller and scroll delegate, so the file's delegateIsOwner flag can make it its own
// scroll view's delegate.
class Grid : public ViewController, public ScrollViewDelegate {
public:
    // Loads "Grid" by default; the broken-file test passes another name to load a different file.
    explicit Grid(std::string file = "Grid") : ViewController(std::move(file))
    {
        // Each outlet name is tied to a member here, and the member is filled when the view loads.
        outlet("thumbnailScrollView", scroll);
        outlet("downArrowButton", arrow);
        outlet("titleLabel", title);
        action("downArrowPressed", [this](View* sender) {
            ++pressed;
            this->sender = sender;
        });
    }
    // Records whether the outlets were already filled by the time viewDidLoad runs.
    void viewDidLoad() override { loadedWithOutlets = scroll && arrow; }
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<Button> arrow;
    std::shared_ptr<Label> title;
    int pressed = 0;
    View* sender = nullptr;
    bool loadedWithOutlets = false;
};

// The button spans x 280 to 320 and y 440 to 480, so a tap at (300, 460) hits it; its tag 5 and
// the label's colour are checked later.
const char* kGrid = R"({
  "view": {"frame": [0, 0, 320, 480], "backgroundColor": "black", "subviews": [
    {"class": "ScrollView", "outlet": "thumbnailScrollView", "frame": [0, 0, 320, 480],
     "pagingEnabled": true, "showsHorizontalScrollIndicator": false, "delegateIsOwner": true},
    {"class": "Label", "outlet": "titleLabel", "frame": [0, 0, 320, 44], "text": "Wallpapers",
     "font": {"boldSystem": 20}, "alignment": "center", "textColor": "#fea651"},
    {"class": "Button", "outlet": "downArrowButton", "tag": 5, "frame": [280, 440, 40, 40],
     "image": "arrow", "image.selected": "arrow-up", "title": "Down", "action": "downArrowPressed"}
  ]}
})";

class InterfaceLoaderTest : public VirtualLoopTest {
protected:
    void SetUp() override
    {
        // A per-process directory name keeps test processes from sharing files.
        dir = std::filesystem::temp_directory_path() / ("ui-loader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Kept so TearDown can restore the bundle for later tests.
        previous = Bundle::main().resourceDirectory();
        Bundle::setResourceDirectory(dir.string());
        // A new image for each call, so two picture names never yield the same pointer.
        InterfaceLoader::setImageProvider([](const std::string& name) {
            return name == "missing" ? nullptr : std::make_shared<Image>(8, 8, 1);
        });
    }
    void TearDown() override
    {
        InterfaceLoader::setImageProvider(nullptr);
        // The old directory is restored before the reload so the bundle rereads it rather than the
        // removed temporary one.
        Bundle::setResourceDirectory(previous);
        Bundle::main().reload();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of this statement, before the
        // reload reads the file.
        std::ofstream(dir / (name + ".ui")) << text;
        Bundle::main().reload();
    }

    std::filesystem::path dir;
    std::string previous;
};

}  // namespace

TEST_F(InterfaceLoaderTest, OutletsTagsPicturesAndActionsAreWiredByName)
{
    write("Grid", kGrid);
    auto grid = std::make_shared<Grid>();
    Window window({0, 0, 320, 480});
    // Setting the root loads the view, so the outlets are filled straight after this call.
    window.setRootViewController(grid);
    EXPECT_TRUE(grid->interfaceLoaded()) << grid->interfaceError();
    EXPECT_TRUE(grid->loadedWithOutlets) << "outlets are set before viewDidLoad";
    EXPECT_TRUE(grid->scroll->isPagingEnabled());
    EXPECT_FALSE(grid->scroll->showsHorizontalScrollIndicator());
    EXPECT_EQ(grid->scroll->delegate().get(), static_cast<ScrollViewDelegate*>(grid.get()));
    EXPECT_EQ(grid->title->text(), "Wallpapers");
    EXPECT_EQ(grid->title->font(), Font::boldSystemFont(20));
    // Each pair of hex digits of #fea651 divided by 255.
    EXPECT_EQ(grid->title->textColor(), Color::rgba(0xfe / 255.0, 0xa6 / 255.0, 0x51 / 255.0));
    EXPECT_EQ(grid->view()->viewWithTag<Button>(5), grid->arrow);
    ASSERT_TRUE(grid->arrow->image(ControlState::Selected));
    // Distinct because the provider makes a new image for each name.
    EXPECT_NE(grid->arrow->image(ControlState::Selected), grid->arrow->image(ControlState::Normal));

    TestDriver driver(&window);
    driver.tap({300, 460});
    EXPECT_EQ(grid->pressed, 1);
    EXPECT_EQ(grid->sender, grid->arrow.get());
}

TEST_F(InterfaceLoaderTest, BrokenFilesGiveAPlainViewAndAReason)
{
    struct Case {
        const char* what;
        std::string text;  // "" : no file at all
        std::string reason;
        bool viewsKept;
    };
    // The first six cases fail before any view is built, so the root comes back with no subviews;
    // the last three build views and still report a reason.
    std::vector<Case> cases = {
        {"missing file", "", "no interface file", false},
        {"not JSON", "{\"view\": [", "not valid JSON", false},
        {"no root view", "{\"views\": {}}", "\"view\" object", false},
        {"unknown class", R"({"view": {"subviews": [{"class": "Spaceship"}]}})", "unknown class \"Spaceship\"", false},
        {"bad frame", R"({"view": {"frame": [0, 0, "wide", 10]}})", "\"frame\"", false},
        {"subviews not a list", R"({"view": {"subviews": 3}})", "\"subviews\"", false},
        {"unknown outlet", R"({"view": {"subviews": [{"outlet": "nothing"}]}})", "no outlet \"nothing\"", true},
        {"unknown action", R"({"view": {"subviews": [{"class": "Button", "action": "fly"}]}})", "no action \"fly\"", true},
        {"wrong kinds of values", R"({"view": {"tag": "x", "hidden": 1, "backgroundColor": "#12", "subviews": [{}]}})", "\"tag\"", true},
    };
    for (auto& c : cases) {
        // Clears what the previous case wrote, so the missing-file case really has no file.
        std::filesystem::remove(dir / "Broken.ui");
        Bundle::main().reload();
        if (!c.text.empty())
            write("Broken", c.text);
        auto screen = std::make_shared<Grid>("Broken");
        // A view is returned even when loading fails.
        auto view = screen->view();
        ASSERT_TRUE(view) << c.what;
        EXPECT_FALSE(screen->interfaceLoaded()) << c.what;
        EXPECT_NE(screen->interfaceError().find(c.reason), std::string::npos) << c.what << ": " << screen->interfaceError();
        // viewsKept says whether any subview made it into the plain root.
        EXPECT_EQ(!view->subviews().empty(), c.viewsKept) << c.what;
    }
}

TEST_F(InterfaceLoaderTest, TabletVariantIsChosenWhenItExists)
{
    write("Grid", kGrid);
    write("Grid_iPad", kGrid);
    write("List", kGrid);
    // By default the base name is used even though a tablet variant exists.
    EXPECT_EQ(InterfaceLoader::nameForIdiom("Grid"), "Grid");
    Device::select("tablet");
    // Grid has a tablet variant and gets it; List has none and falls back to its base name.
    EXPECT_EQ(InterfaceLoader::nameForIdiom("Grid"), "Grid_iPad");
    EXPECT_EQ(InterfaceLoader::nameForIdiom("List"), "List");
    // The selected device is global, so it is reset for later tests.
    Device::reset();
}
