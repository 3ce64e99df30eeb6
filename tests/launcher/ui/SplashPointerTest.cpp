/*
 * Covers SplashPointer, which turns pointer and key events on the splash window into button states
 * and an Outcome. The Outcome tells the caller whether to redraw, capture or release the mouse,
 * move the window, or run a click. A press on a shown button holds it down, and releasing over the
 * same button hands back its onClick. A press anywhere else starts dragging the window, which a
 * release ends and Escape undoes. The stop flag passed with each event makes Close ignore the
 * pointer and keeps the window from moving, while Settings still works.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/defs.h>

#include "launcher/ui/SplashPointer.h"

namespace kv {

namespace {

// Close at (684, 12) 24 x 24, Settings at (17, 431) 32 x 32; the window at (100, 50).
class PointerFixture : public testing::Test {
protected:
    // The size function gives 32 × 32 to buttons with worksInErrorState and 24 × 24 to the rest.
    PointerFixture()
        : pointer(close, settings,
                  [](SkinButton& b) { return b.worksInErrorState ? wxSize(32, 32) : wxSize(24, 24); }) {
        close.x = 684;
        close.y = 12;
        settings.x = 17;
        settings.y = 431;
        close.onClick = [this] { clicks += "close;"; };
        settings.onClick = [this] { clicks += "settings;"; };
    }
    // Screen positions are client positions moved by the window's origin at (100, 50).
    static wxPoint Screen(const wxPoint& p) { return p + wxPoint(100, 50); }
    // The window origin is passed with the press, so a drag can later report where the window
    // should go.
    SplashPointer::Outcome Down(wxPoint p) { return pointer.LeftDown(p, Screen(p), wxPoint(100, 50), stop); }
    SplashPointer::Outcome Move(wxPoint p) { return pointer.Motion(p, Screen(p), stop); }
    // Runs the returned click the way the caller would, so the clicks string records it.
    SplashPointer::Outcome Up(wxPoint p) {
        SplashPointer::Outcome outcome = pointer.LeftUp(p, Screen(p), stop);
        if (outcome.click)
            outcome.click();
        return outcome;
    }

    SkinButton close{0};
    SkinButton settings{1};
    SplashPointer pointer;
    // No stop is pending unless a test sets one.
    bool stop = false;
    std::string clicks;
};

const wxPoint kOnClose(690, 20);
const wxPoint kOnSettings(20, 440);
const wxPoint kAway(300, 200);

// Close covers x 684 to 707 and y 12 to 35, with the far edges included: (707, 35) is on it, while
// (708, 20) and (683, 12) are not. A redraw is asked only when the state changes, which is why the
// second Focus step gives none.
TEST_F(PointerFixture, HoverTable) {
    struct Step {
        wxPoint p;
        SkinButton::State closeState;
        bool render;
    };
    using State = SkinButton::State;
    const Step steps[] = {
        {kAway, State::Up, false},
        {kOnClose, State::Focus, true},
        {wxPoint(707, 35), State::Focus, false},
        {wxPoint(708, 20), State::Up, true},
        {wxPoint(684, 12), State::Focus, true},
        {wxPoint(683, 12), State::Up, true},
    };
    for (const Step& step : steps) {
        const SplashPointer::Outcome outcome = Move(step.p);
        EXPECT_EQ(close.state, step.closeState) << step.p.x << "," << step.p.y;
        EXPECT_EQ(outcome.render, step.render) << step.p.x << "," << step.p.y;
        EXPECT_FALSE(outcome.moveWindowTo);
    }
}

TEST_F(PointerFixture, PressAndReleaseInsideClicks) {
    EXPECT_TRUE(Down(kOnClose).render);
    EXPECT_EQ(close.state, SkinButton::State::Down);
    EXPECT_FALSE(pointer.Dragging());
    // Once pressed, the button holds Down while the pointer is elsewhere and asks for no redraw.
    EXPECT_FALSE(Move(kAway).render) << "a pressed button stays down";
    EXPECT_EQ(close.state, SkinButton::State::Down);
    Move(kOnClose);
    EXPECT_TRUE(Up(kOnClose).render);
    EXPECT_EQ(clicks, "close;");
    EXPECT_EQ(close.state, SkinButton::State::Up);
}

TEST_F(PointerFixture, PressMoveOffReleaseElsewhereRunsNothing) {
    Down(kOnSettings);
    Move(kAway);
    // Releasing off the button runs no click, but the button goes back to Up and a redraw is
    // asked.
    const SplashPointer::Outcome outcome = Up(kAway);
    EXPECT_TRUE(outcome.render);
    EXPECT_EQ(clicks, "");
    EXPECT_EQ(settings.state, SkinButton::State::Up);
}

TEST_F(PointerFixture, DragMovesTheWindowAndEscapePutsItBack) {
    const SplashPointer::Outcome down = Down(kAway);
    EXPECT_TRUE(down.captureMouse);
    EXPECT_TRUE(pointer.Dragging());
    const SplashPointer::Outcome moved = Move(kAway + wxPoint(30, -20));
    ASSERT_TRUE(moved.moveWindowTo);
    // A move of (30, -20) from the origin (100, 50) gives (130, 30).
    EXPECT_EQ(*moved.moveWindowTo, wxPoint(130, 30));
    const SplashPointer::Outcome other = pointer.Key('A');
    // A key other than Escape leaves the drag alone.
    EXPECT_FALSE(other.moveWindowTo);
    const SplashPointer::Outcome escape = pointer.Key(WXK_ESCAPE);
    ASSERT_TRUE(escape.moveWindowTo);
    // Escape sends the window back to the origin it had at the press and releases the capture.
    EXPECT_EQ(*escape.moveWindowTo, wxPoint(100, 50));
    EXPECT_TRUE(escape.releaseCapture);
    EXPECT_FALSE(pointer.Dragging());
    EXPECT_FALSE(pointer.Key(WXK_ESCAPE).moveWindowTo) << "Escape without a drag does nothing";
}

TEST_F(PointerFixture, ReleaseEndsTheDragWhereThePointerIs) {
    Down(kAway);
    const SplashPointer::Outcome up = Up(kAway + wxPoint(5, 5));
    ASSERT_TRUE(up.moveWindowTo);
    // The release counts as a final move: (100, 50) + (5, 5) = (105, 55).
    EXPECT_EQ(*up.moveWindowTo, wxPoint(105, 55));
    EXPECT_TRUE(up.releaseCapture);
    EXPECT_FALSE(pointer.Dragging());
    EXPECT_FALSE(Move(kAway).moveWindowTo);
}

TEST_F(PointerFixture, StopPendingBlocksCloseMotionAndDragMovesButNotSettings) {
    stop = true;
    // While a stop is pending, hovering over Close neither focuses it nor asks for a redraw.
    EXPECT_FALSE(Move(kOnClose).render);
    EXPECT_EQ(close.state, SkinButton::State::Up);
    const SplashPointer::Outcome onClose = Down(kOnClose);
    EXPECT_EQ(close.state, SkinButton::State::Up) << "Close ignores the pointer";
    EXPECT_TRUE(onClose.captureMouse) << "the press falls through to a drag";
    // The drag has started but the window stays put.
    EXPECT_FALSE(Move(kAway).moveWindowTo) << "the window does not move while a stop is pending";
    Up(kOnClose);
    EXPECT_EQ(clicks, "");
    Down(kOnSettings);
    EXPECT_EQ(settings.state, SkinButton::State::Down) << "Settings still works";
    Up(kOnSettings);
    EXPECT_EQ(clicks, "settings;");
}

TEST_F(PointerFixture, HiddenSettingsButtonDragsLikeTheBackground) {
    // A hidden button is never hovered, and a press on it starts a drag.
    settings.shown = false;
    EXPECT_FALSE(Move(kOnSettings).render);
    EXPECT_TRUE(Down(kOnSettings).captureMouse);
    EXPECT_EQ(settings.state, SkinButton::State::Up);
    Up(kOnSettings);
    EXPECT_EQ(clicks, "");
}

TEST_F(PointerFixture, FocusStaysUntilTheNextMotion) {
    Move(kOnClose);
    EXPECT_EQ(close.state, SkinButton::State::Focus);
    // The pointer leaves the window: no event at all, the button keeps its focus.
    EXPECT_EQ(close.state, SkinButton::State::Focus);
    // Focus is cleared only by the next Motion event that lands off the button.
    EXPECT_TRUE(Move(kAway).render);
    EXPECT_EQ(close.state, SkinButton::State::Up);
}

}  // namespace

}  // namespace kv
