/*
 * Tests the grid cell that downloads a small picture, showing a spinner over a background pattern
 * until it finishes. Any ending, success or failure, adds one to the shared
 * finishedThumbnailCount. The registered callback runs once, when that count reaches nine. Each
 * test makes cells with make(), which tags the cell, sets the Grid as tap delegate, starts the
 * load and registers a callback that counts in Grid::callbacks. The fixture zeroes
 * finishedThumbnailCount because it carries across cells and tests.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/ThumbnailImageDownloader.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "tests/support/FakeUrlLoader.h"
#include "tests/support/HostilePictures.h"

using platform::UrlError;
using testing_support::FakeUrlLoaderTest;

namespace {

std::string jpeg(int w, int h)
{
    platform::Image picture(w, h, 1);
    return picture.jpegData();
}

// taps holds the tags of tapped cells in order, and callbacks counts how often the nine-completion
// callback has run.
class Grid : public ThumbnailImageTouchDelegate {
public:
    void goToSinglePage(int index) override { taps.push_back(index); }
    std::vector<int> taps;
    int callbacks = 0;
};

class ThumbnailTest : public FakeUrlLoaderTest {
protected:
    ThumbnailTest()
    {
        platform::Device::select("phone-4");
        // The count is shared by every cell and outlives a test, so each test starts it from zero.
        finishedThumbnailCount = 0;
        holder = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 568});
    }

    // The default 106 by 188 frame fits three cells across the 320-point holder.
    std::shared_ptr<ThumbnailImageDownloader> make(int tag, platform::Rect frame = {0, 0, 106, 188})
    {
        auto view = std::make_shared<ThumbnailImageDownloader>(frame);
        view->setTag(tag);
        view->setTouchDelegate(grid);
        view->loadImageFromURL("http://img.example/s/" + std::to_string(tag) + ".jpg");
        // The lambda captures a raw Grid pointer, so the callback does not own the Grid;
        // NoCallbackOnceTheDelegateIsGone releases grid and expects no call.
        view->initWithCallBack(grid, [g = grid.get()] { ++g->callbacks; });
        holder->addSubview(view);
        return view;
    }

    // Returns true only when some direct image view holds the thumbnail error picture; the null
    // check keeps an empty image view from matching.
    static bool showsError(const ThumbnailImageDownloader& view)
    {
        for (const auto& sub : view.subviews())
            if (auto image = std::dynamic_pointer_cast<platform::ImageView>(sub))
                if (image->image() && image->image() == platform::Image::named("loding-error-thumbnail.png"))
                    return true;
        return false;
    }

    std::shared_ptr<Grid> grid = std::make_shared<Grid>();
    std::shared_ptr<platform::View> holder;
};

enum class Outcome { Picture, NotFound, Transport, NotAPicture };

// Failures count just like pictures: the callback first runs after the ninth completion (i = 8)
// and does not run again after the tenth.
TEST_F(ThumbnailTest, EveryKindOfCompletionCountsAndTheNinthCallsBackOnce)
{
    const std::vector<Outcome> outcomes = {Outcome::Picture,   Outcome::NotFound, Outcome::Transport,
                                           Outcome::NotAPicture, Outcome::Picture, Outcome::Picture,
                                           Outcome::Picture,   Outcome::Picture,  Outcome::Picture,
                                           Outcome::Picture};
    std::vector<std::shared_ptr<ThumbnailImageDownloader>> views;
    // All ten requests exist before any reply, so the fake's request i is cell i's.
    for (std::size_t i = 0; i < outcomes.size(); ++i) views.push_back(make(int(i)));
    const std::string picture = jpeg(640, 1136);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        switch (outcomes[i]) {
        case Outcome::Picture: fake->respond(i, 200, picture, 4096); break;
        case Outcome::NotFound: fake->respond(i, 404, "<html>missing</html>"); break;
        case Outcome::Transport: fake->fail(i, UrlError::Code::Timeout); break;
        case Outcome::NotAPicture: fake->respond(i, 200, "not a picture at all"); break;
        }
        runUntilIdle();
        EXPECT_EQ(finishedThumbnailCount, int(i) + 1);
        EXPECT_EQ(grid->callbacks, i >= 8 ? 1 : 0) << "after completion " << i + 1;
        const bool failed = outcomes[i] != Outcome::Picture;
        EXPECT_EQ(showsError(*views[i]), failed) << i;
        EXPECT_EQ(views[i]->isUserInteractionEnabled(), !failed) << i;
        // Every ending releases the cell's connection.
        EXPECT_EQ(views[i]->connection(), nullptr);
    }
}

// Of these pictures, the first two are 6000 and 6300 pixels square with different flags, and the
// third declares 1 x 1.
TEST_F(ThumbnailTest, PicturesCostingFarMoreThanACellNeedsEndAsErrors)
{
    // Each takes seconds and hundreds of MB to decode, in a few KB.
    const std::string pictures[] = {
        testing_support::flatPng(6000, 6000, false),
        testing_support::flatPng(6300, 6300, true),
        testing_support::pngBomb(50u << 20),  // declares 1 x 1
    };
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        auto view = make(int(i));
        fake->respond(i, 200, pictures[i]);
        runUntilIdle();
        EXPECT_TRUE(showsError(*view)) << i;
        EXPECT_EQ(finishedThumbnailCount, int(i) + 1);
    }
}

TEST_F(ThumbnailTest, RequestsTheLinkWithASixtySecondTimeoutAndShowsASpinnerMeanwhile)
{
    auto view = make(4);
    ASSERT_EQ(fake->count(), 1u);
    EXPECT_EQ(fake->request(0).url, "http://img.example/s/4.jpg");
    EXPECT_EQ(fake->request(0).method, "GET");
    EXPECT_DOUBLE_EQ(fake->request(0).timeout, 60.0);
    // While loading, the spinner is the cell's only subview, and a background pattern is set
    // behind it.
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0]->className(), "ActivityIndicator");
    EXPECT_NE(view->backgroundPattern(), nullptr);
}

// At phone-4's scale of 2, a 106 by 188 point cell is 212 by 376 pixels, so the 640 by 1136
// picture must be decoded no larger than that.
TEST_F(ThumbnailTest, PictureIsKeptAtTheCellsPixelSizeNotTheWallpapers)
{
    auto view = make(0);
    fake->respond(0, 200, jpeg(640, 1136));
    runUntilIdle();
    ASSERT_EQ(view->subviews().size(), 1u);
    auto image = std::dynamic_pointer_cast<platform::ImageView>(view->subviews()[0]);
    ASSERT_TRUE(image && image->image());
    EXPECT_LE(image->image()->pixelWidth(), 212);
    EXPECT_LE(image->image()->pixelHeight(), 376);
    EXPECT_EQ(image->frame(), view->bounds());
}

// Cell 13 is tapped before any reply and cell 14 after its picture arrives. Cell 15's 404 disables
// interaction, so only 13 and 14 are recorded. Requests 1 and 2 belong to cells 14 and 15 because
// the cells were made in that order.
TEST_F(ThumbnailTest, TapReportsTheTagWhileLoadingAndAfterwardsButNotOnceFailed)
{
    auto loading = make(13);
    loading->touchesEnded({});
    auto shown = make(14);
    fake->respond(1, 200, jpeg(64, 64));
    auto failed = make(15);
    fake->respond(2, 404);
    runUntilIdle();
    shown->touchesEnded({});
    EXPECT_EQ(grid->taps, (std::vector<int>{13, 14}));
    EXPECT_FALSE(failed->isUserInteractionEnabled());  // so no tap reaches it
}

TEST_F(ThumbnailTest, ViewTakenOutCancelsItsLoadAndNeverCounts)
{
    auto view = make(0);
    // The expired weak pointer shows that, once the cell is removed and the test's pointer
    // dropped, nothing else keeps it alive.
    std::weak_ptr<ThumbnailImageDownloader> weak = view;
    view->removeFromSuperview();
    view.reset();
    EXPECT_TRUE(fake->requests()[0].cancelled);
    EXPECT_TRUE(weak.expired());
    fake->respond(0, 200, jpeg(64, 64));
    runUntilIdle();
    EXPECT_EQ(finishedThumbnailCount, 0);
}

TEST_F(ThumbnailTest, PictureIsDecodedOffTheLoopAndAViewTakenOutMeanwhileNeverCounts)
{
    auto kept = make(0);
    auto taken = make(1);
    fake->respond(0, 200, jpeg(640, 1136));
    fake->respond(1, 200, jpeg(640, 1136));
    // Both replies are in, but the decodes have not finished yet.
    loop().runReady();  // the replies are in; the decodes are not
    EXPECT_EQ(kept->subviews()[0]->className(), "ActivityIndicator");
    EXPECT_EQ(finishedThumbnailCount, 0);
    // The test still holds taken, so removal from the superview alone must stop it counting and
    // leave its spinner in place.
    taken->removeFromSuperview();
    runUntilIdle();
    EXPECT_EQ(finishedThumbnailCount, 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<platform::ImageView>(kept->subviews()[0]));
    EXPECT_EQ(taken->subviews()[0]->className(), "ActivityIndicator");
}

TEST_F(ThumbnailTest, NoCallbackOnceTheDelegateIsGone)
{
    // The next completion will make the ninth, the one that would trigger the callback, but grid
    // is released first.
    finishedThumbnailCount = 8;
    auto view = make(0);
    grid.reset();
    fake->respond(0, 200, jpeg(64, 64));
    runUntilIdle();
    EXPECT_EQ(finishedThumbnailCount, 9);
}

}  // namespace
