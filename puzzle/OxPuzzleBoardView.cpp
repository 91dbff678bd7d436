/*
 * Shows a sliding puzzle cut from one picture and plays it through an OxPuzzleBoard model.
 * playWithImage_andSize makes a new board and one image view per tile, where tiles_[v - 1] shows
 * tile value v, then shuffles and draws them. A tap goes through movingThisTile and a pan through
 * dragging; both update the model before their slide animation runs. moves_ counts model moves,
 * and each animation keeps its move number and a weak pointer to its board. A completion from an
 * older move or an older game therefore neither restacks tiles nor reports a win. The delegate is
 * held weakly and told of each move and of the win.
 */
#include "puzzle/OxPuzzleBoardView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewAnimation.h"
#include "services/util/ImageResize.h"

using platform::GestureRecognizer;
using platform::GestureState;
using platform::ImageView;
using platform::Point;
using platform::Rect;

OxPuzzleBoardView::OxPuzzleBoardView(Rect frame) : View(frame) {}

OxPuzzleBoardView::~OxPuzzleBoardView() = default;

std::shared_ptr<OxPuzzleBoardView> OxPuzzleBoardView::initWithImage_andSize_withFrame(platform::ImagePtr image,
                                                                                      std::intptr_t n, Rect frame)
{
    // Made through make_shared before playWithImage_andSize, because that call needs self() and so
    // a shared owner.
    auto view = std::make_shared<OxPuzzleBoardView>(frame);
    view->playWithImage_andSize(image, n);
    return view;
}

std::shared_ptr<OxPuzzleBoardView> OxPuzzleBoardView::self()
{
    // shared_from_this needs the view to be owned by a shared_ptr.
    return std::static_pointer_cast<OxPuzzleBoardView>(shared_from_this());
}

void OxPuzzleBoardView::playWithImage_andSize(const platform::ImagePtr& image, std::intptr_t n)
{
    board_ = OxPuzzleBoard::initWithSize(n);
    // A pan still held from the earlier game must not move its tile's cell on the new board.
    draggedTile_.reset();
    direction_ = OxPuzzleDirectionNone;

    // Scaled once to the board's size, so every tile is cut from a small picture.
    const platform::Size size = frame().size;
    auto scaled = ImageResize::resizedImageWithSize(image, size);
    // A 300 x 300 frame with n = 3 gives 100 x 100 tiles.
    tileWidth_ = size.width / double(n);
    tileHeight_ = size.height / double(n);

    tiles_.clear();
    platform::Shadow shadow;
    shadow.color = platform::Color::black();
    shadow.opacity = 0.65;
    shadow.radius = 1.5;
    shadow.offset = {1.5, 1.5};
    // The shadow path covers exactly one tile's rectangle.
    shadow.path = Rect(0, 0, tileWidth_, tileHeight_);
    for (std::intptr_t r = 0; r < n; ++r)
        for (std::intptr_t c = 0; c < n; ++c) {
            // The bottom-right cell is the blank of a solved board, so tiles_ holds n*n - 1 views.
            // Push order puts value r*n + c + 1 at index r*n + c.
            if (r == n - 1 && c == n - 1)
                continue;
            auto piece = ImageResize::cropImageFromFrame(
                scaled, Rect(double(c) * tileWidth_, double(r) * tileHeight_, tileWidth_, tileHeight_));
            auto tile = std::make_shared<ImageView>(piece);
            tile->setShadow(shadow);
            tiles_.push_back(std::move(tile));
        }

    // A new game on the same view keeps its recognizers; without this flag, every game would add
    // another pan and tap. The weak capture keeps the recognizers from holding the view alive.
    if (!gesturesAdded_) {
        gesturesAdded_ = true;
        std::weak_ptr<OxPuzzleBoardView> weak = self();
        auto pan = std::make_shared<platform::PanGestureRecognizer>([weak](GestureRecognizer& g) {
            if (auto v = weak.lock())
                v->dragging(g);
        });
        pan->setMinimumTouches(1);
        pan->setMaximumTouches(1);
        addGestureRecognizer(pan);
        addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](GestureRecognizer& g) {
            if (auto v = weak.lock())
                v->tapMove(g);
        }));
    }
    play();
}

void OxPuzzleBoardView::play()
{
    board_->shuffle(kShuffleMoves);
    drawPuzzle();
}

void OxPuzzleBoardView::drawPuzzle()
{
    // Redraws from the model alone. Each tile is re-added at its cell with its transform reset, so
    // any offset a drag left behind is cleared.
    removeAllSubviews();
    const std::intptr_t n = board_->size();
    for (std::intptr_t y = 1; y <= n; ++y)
        for (std::intptr_t x = 1; x <= n; ++x) {
            const int v = board_->getTileAtPoint({double(x), double(y)});
            // Values with no matching view, which setTiles on the board could bring in, are
            // skipped.
            if (v == 0 || std::size_t(v) > tiles_.size())
                continue;
            auto& tile = tiles_[std::size_t(v - 1)];
            tile->setTransform(platform::Transform::identity());
            tile->setFrame(Rect(double(x - 1) * tileWidth_, double(y - 1) * tileHeight_, tileWidth_, tileHeight_));
            addSubview(tile);
        }
}

void OxPuzzleBoardView::orderingTile()
{
    if (!board_)
        return;
    // Brings the tiles to the front row by row in reading order of their cells, after a slide has
    // finished.
    const std::intptr_t n = board_->size();
    for (std::intptr_t y = 1; y <= n; ++y)
        for (std::intptr_t x = 1; x <= n; ++x) {
            const int v = board_->getTileAtPoint({double(x), double(y)});
            if (v != 0 && std::size_t(v) <= tiles_.size())
                bringSubviewToFront(tiles_[std::size_t(v - 1)].get());
        }
}

std::shared_ptr<ImageView> OxPuzzleBoardView::tileViewAtPoint(Point p) const
{
    // A 1 x 1 probe one point inside the cell's top-left corner; with 100-point tiles, cell (2, 1)
    // probes (101, 1). It finds a tile by its current frame, not by the model.
    const Rect probe((p.x - 1) * tileWidth_ + 1, (p.y - 1) * tileHeight_ + 1, 1, 1);
    for (const auto& tile : tiles_)
        if (tile->frame().intersects(probe))
            return tile;
    return nullptr;
}

void OxPuzzleBoardView::reportMove(Point p)
{
    if (auto d = delegate_.lock())
        d->puzzleBoard_emptyTileDidMovedTo(this, p);
}

void OxPuzzleBoardView::reportWinIfFinished(std::uint64_t move)
{
    // An earlier slide that ends after a later move solved the board leaves the win to that move.
    if (move != moves_ || !board_->isBoardFinished())
        return;
    if (auto d = delegate_.lock())
        d->puzzleBoardDidFinished(this);
}

void OxPuzzleBoardView::tapMove(GestureRecognizer& tap)
{
    if (!board_ || tileWidth_ <= 0 || tileHeight_ <= 0)
        return;
    // A tap at x = 150 with 100-wide tiles gives column trunc(2.5) = 2. A cell off the board makes
    // validMove return none.
    const Point l = tap.locationIn(this);
    movingThisTile({std::trunc(l.x / tileWidth_ + 1), std::trunc(l.y / tileHeight_ + 1)});
}

void OxPuzzleBoardView::movingThisTile(Point p)
{
    // Holds a strong reference for the rest of the call, including the delegate's callback.
    auto keep = self();
    // Looked up by frame before the model changes, while the tile still sits in cell p.
    auto tile = tileViewAtPoint(p);
    const int d = board_->validMove(p);
    if (d == OxPuzzleDirectionNone)
        return;
    // The model and the move count change before the slide starts, so a tap during the animation
    // already sees the new layout.
    board_->swapTileAtPoint_withPoint(p, {p.x + OxPuzzleDirectionDx(d), p.y + OxPuzzleDirectionDy(d)});
    ++moves_;
    if (tile)
        moveTile_withDirection(tile, d);
    // p is now the blank cell.
    reportMove(p);
}

void OxPuzzleBoardView::moveTile_withDirection(const std::shared_ptr<ImageView>& tile, int direction)
{
    Rect target = tile->frame();
    // The destination is one tile width or height away in the move's direction.
    target = target.offsetBy(OxPuzzleDirectionDx(direction) * tileWidth_, OxPuzzleDirectionDy(direction) * tileHeight_);
    std::weak_ptr<OxPuzzleBoardView> weak = self();
    // Compared in the completion with board_, so a slide from a game since replaced by
    // playWithImage_andSize does nothing.
    const std::weak_ptr<OxPuzzleBoard> game = board_;
    // Captured after movingThisTile increments moves_, so only the newest slide can report the
    // win.
    const std::uint64_t move = moves_;
    platform::ViewAnimation::animate(
        kSlideDuration, 0, platform::AnimationOptionAllowUserInteraction, [&] { tile->setFrame(target); },
        [weak, game, move](bool finished) {
            auto v = weak.lock();
            // A slide cut short leaves the ordering and the win to the move that took over.
            if (!finished || !v || v->board_ != game.lock())
                return;
            v->orderingTile();
            v->reportWinIfFinished(move);
        });
}

void OxPuzzleBoardView::dragging(GestureRecognizer& g)
{
    if (!board_ || tileWidth_ <= 0 || tileHeight_ <= 0)
        return;
    auto& pan = static_cast<platform::PanGestureRecognizer&>(g);
    switch (pan.state()) {
    case GestureState::Began: {
        draggedTile_.reset();
        const Point l = pan.locationIn(this);
        // The touched cell is found by floor of position over tile size plus 1. A cell whose tile
        // can't move ends the pan here, leaving draggedTile_ null for its later events.
        const Point p{std::floor(l.x / tileWidth_) + 1, std::floor(l.y / tileHeight_) + 1};
        direction_ = board_->validMove(p);
        if (direction_ == OxPuzzleDirectionNone)
            return;
        for (const auto& tile : tiles_)
            if (tile->frame().contains(l)) {
                draggedTile_ = tile;
                break;
            }
        // The motion that began the pan moves the tile too, so it follows from the first.
        [[fallthrough]];
    }
    case GestureState::Changed: {
        if (!draggedTile_)
            return;
        const Point t = pan.translationIn(this);
        double tx = 0, ty = 0;
        switch (direction_) {
        case OxPuzzleDirectionUp:
            // The drag is clamped to one tile along the legal direction only. Going up with
            // 100-point tiles, t.y = -130 gives -100 and t.y = 20 gives 0.
            ty = t.y > 0 ? 0 : std::max(t.y, -tileHeight_);
            break;
        case OxPuzzleDirectionRight:
            tx = t.x < 0 ? 0 : std::min(t.x, tileWidth_);
            break;
        case OxPuzzleDirectionDown:
            ty = t.y < 0 ? 0 : std::min(t.y, tileHeight_);
            break;
        case OxPuzzleDirectionLeft:
            tx = t.x > 0 ? 0 : std::max(t.x, -tileWidth_);
            break;
        default:
            return;
        }
        // Only the transform moves during a drag; the frame and the model stay until the pan ends.
        draggedTile_->setTransform(platform::Transform::translation(tx, ty));
        break;
    }
    case GestureState::Ended: {
        if (!draggedTile_)
            return;
        // The tile's cell is read from its center, then the offset decides: more than half a tile
        // moves it, less sends none. With 100-wide tiles, tx = 60 goes right and tx = 40 goes
        // none. A tile with no offset returns without any animation.
        const Point c = draggedTile_->center();
        const Point p{std::floor(c.x / tileWidth_) + 1, std::floor(c.y / tileHeight_) + 1};
        const double tx = draggedTile_->transform().tx, ty = draggedTile_->transform().ty;
        int d;
        if (ty < 0)
            d = ty < -tileHeight_ / 2 ? OxPuzzleDirectionUp : OxPuzzleDirectionNone;
        else if (tx > 0)
            d = tx > tileWidth_ / 2 ? OxPuzzleDirectionRight : OxPuzzleDirectionNone;
        else if (ty > 0)
            d = ty > tileHeight_ / 2 ? OxPuzzleDirectionDown : OxPuzzleDirectionNone;
        else if (tx < 0)
            d = tx < -tileWidth_ / 2 ? OxPuzzleDirectionLeft : OxPuzzleDirectionNone;
        else
            return;
        // The cell and direction are checked again against the model there, since a tap may have
        // changed it during the drag.
        moveTile_withDirection_fromTilePoint(draggedTile_, d, p);
        break;
    }
    case GestureState::Cancelled:
    case GestureState::Failed: {
        // A pan the system ends leaves its tile half-way; it goes back to its cell.
        if (!draggedTile_ || draggedTile_->transform().isIdentity())
            return;
        // Sends the tile back with no direction, which never changes the model.
        const Point c = draggedTile_->center();
        moveTile_withDirection_fromTilePoint(draggedTile_, OxPuzzleDirectionNone,
                                             {std::floor(c.x / tileWidth_) + 1, std::floor(c.y / tileHeight_) + 1});
        break;
    }
    default:
        break;
    }
}

void OxPuzzleBoardView::moveTile_withDirection_fromTilePoint(const std::shared_ptr<ImageView>& tile, int direction,
                                                             Point p)
{
    const int dx = OxPuzzleDirectionDx(direction), dy = OxPuzzleDirectionDy(direction);
    const Point target{p.x + dx, p.y + dy};
    const Rect own = tile->bounds();
    // The end frame is the target cell's origin with the tile's own size.
    const Rect frame((target.x - 1) * tileWidth_, (target.y - 1) * tileHeight_, own.width(), own.height());
    // Applies only when the model still allows this direction from p, checked at the moment the
    // pan ends.
    const bool moves = direction != OxPuzzleDirectionNone && board_->validMove(p) == direction;
    // The model follows the tile's frame at once (as a tap's move does), so a tap or a new drag
    // during the slide sees tiles and model in step, even when this slide is cut short.
    if (moves) {
        board_->swapTileAtPoint_withPoint(p, target);
        ++moves_;
    }
    std::weak_ptr<OxPuzzleBoardView> weak = self();
    const std::weak_ptr<OxPuzzleBoard> game = board_;
    // Read after any increment above, so this slide owns the current move number.
    const std::uint64_t move = moves_;
    platform::ViewAnimation::animate(
        kSlideDuration, 0, platform::AnimationOptionAllowUserInteraction,
        [&] {
            tile->setTransform(platform::Transform::identity());
            tile->setFrame(frame);
        },
        [weak, game, moves, move, p](bool finished) {
            auto v = weak.lock();
            // Slides from a game since replaced are dropped.
            if (!v || v->board_ != game.lock())
                return;
            // A tile sent back reports nothing.
            if (!moves)
                return;
            // The move is reported even when the slide is cut short, because the model already
            // changed. Restacking and the win check wait for a finished slide.
            v->reportMove(p);
            if (!finished)
                return;
            v->orderingTile();
            v->reportWinIfFinished(move);
        });
}
