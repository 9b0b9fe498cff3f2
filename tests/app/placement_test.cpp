// Where the windows go: the demonstration window kept on a small or scaled
// screen, and the inside view placed beside it.
#include <string_view>

#include <gtest/gtest.h>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>

#include "placement.h"

namespace {

using brelvik::app::PlaceBeside;
using brelvik::app::PlaceOnScreen;

// One case for PlaceOnScreen: the area the screen offers, the frame's size and the top-left corner
// the frame should get.
struct Screen {
    const char* name;
    QRect area;
    QSize frame;
    QPoint expected;
};

// Each axis is pulled in on its own. On the 512 x 384 area, 200 + 316 = 516 passes 512, so x = 512
// - 316 = 196, and y = 384 - 336 = 48. When both edges can't hold, the area's top-left wins: the
// panel case gives 384 - 366 = 18, raised to 40, and the 300 x 200 area gives 0, 0.
TEST(PlaceOnScreen, KeepsTheWantedPlaceUnlessTheFrameWouldRunOffTheArea)
{
    const QPoint wanted(200, 108);
    const Screen screens[] = {
        {"fits", {0, 0, 1280, 800}, {316, 336}, {200, 108}},
        {"fits exactly", {0, 0, 516, 444}, {316, 336}, {200, 108}},
        {"1024 x 768 at scale 2: off the bottom and right", {0, 0, 512, 384}, {316, 336}, {196, 48}},
        {"the same with a title bar", {0, 0, 512, 384}, {320, 366}, {192, 18}},
        {"a panel at the top, too low for the frame", {0, 40, 512, 344}, {320, 366}, {192, 40}},
        {"too narrow and too low", {0, 0, 300, 200}, {316, 336}, {0, 0}},
        {"a screen right of the origin", {1280, 0, 1024, 768}, {316, 336}, {1280, 108}},
        {"a screen left of and above the origin", {-1024, -768, 1024, 768}, {316, 336}, {-316, -336}},
    };
    for (const Screen& screen : screens) {
        EXPECT_EQ(screen.expected, PlaceOnScreen(wanted, screen.frame, screen.area)) << screen.name;
    }
}

struct Placement {
    const char* name;
    QRect beside;
    QSize size;
    QPoint expected;
};

// The cases imply an 8-pixel gap. A neighbour ending at 516 puts the view at 524; one at 700 with
// a 600-wide view gives 700 - 8 - 600 = 92 on the left. With neither side free, x = 1280 - 900 =
// 380, and a bottom past 800 is raised to 800 - 520 = 280.
TEST(PlaceBeside, RightThenLeftThenAsFarRightAsTheScreenAllows)
{
    const QRect screen(0, 0, 1280, 800);
    const Placement cases[] = {
        {"fits on the right", {200, 108, 316, 336}, {720, 520}, {524, 108}},
        {"fits only on the left", {700, 108, 316, 336}, {600, 440}, {92, 108}},
        {"fits on neither side", {200, 108, 316, 336}, {900, 520}, {380, 108}},
        {"moved up onto the screen", {200, 500, 316, 336}, {720, 520}, {524, 280}},
        {"larger than the screen", {200, 108, 316, 336}, {1400, 900}, {0, 0}},
    };
    for (const Placement& placement : cases) {
        EXPECT_EQ(placement.expected, PlaceBeside(placement.beside, placement.size, screen)) << placement.name;
    }
}

// One screen: its area, the window's frame before, the window's top-left after, and the view's
// whole rectangle.
struct ViewCase {
    const char* name;
    QRect area;
    QRect window;
    QPoint window_after;
    QRect view;
};

// The window's frame as it opens at 200, 108 (316 x 336, no decoration under a bare X server);
// the view wants 720 x 560, shows all of itself from 460 x 520 and scrolls down to 280 x 240.
TEST(PlaceViewBeside, CoversNoneOfTheWindowOnAClassroomsScreens)
{
    const QSize least(280, 240);
    const QSize minimum(460, 520);
    const QSize wanted(720, 560);  // a view that wants less than the screen has
    const QRect window(200, 108, 316, 336);
    // The view takes the room right of the window (1024 - 524 = 500). Under 460, the window moves
    // left so 460 fits (853 - 460 - 8 - 316 = 69), or stops at the left edge, and the view gets
    // what is left at area height (683 - 324 = 359), at least 280 (512 - 280 = 232).
    const ViewCase cases[] = {
        {"1280 x 1024: wanted size on the right", {0, 0, 1280, 1024}, window, {200, 108}, {524, 108, 720, 560}},
        {"1024 x 768: the room on the right", {0, 0, 1024, 768}, window, {200, 108}, {524, 108, 500, 560}},
        {"1024 x 768 with a frame and a panel",
         {0, 32, 1024, 736},
         {200, 108, 326, 366},
         {200, 108},
         {534, 108, 490, 560}},
        {"1280 x 1024 at scale 1.5: the window moves left", {0, 0, 853, 683}, window, {69, 108}, {393, 108, 460, 560}},
        {"1024 x 768 at scale 1.5: the window at the left edge, the view in the room left, scrolling",
         {0, 0, 683, 512},
         window,
         {0, 108},
         {324, 0, 359, 512}},
        {"1280 x 1024 at scale 2: the window at the left edge, the view in the room left, scrolling",
         {0, 0, 640, 512},
         window,
         {0, 108},
         {324, 0, 316, 512}},
        {"1024 x 768 at scale 2: no room even so, the least cover",
         {0, 0, 512, 384},
         window,
         {0, 108},
         {232, 0, 280, 384}},
        {"a window on the right of a wide screen: the view on its left",
         {0, 0, 1920, 1080},
         {1500, 108, 316, 336},
         {1500, 108},
         {772, 108, 720, 560}},
    };
    for (const ViewCase& c : cases) {
        const brelvik::app::ViewPlacement placement =
            brelvik::app::PlaceViewBeside(c.window, least, minimum, wanted, c.area);
        EXPECT_EQ(c.window_after, placement.window) << c.name;
        EXPECT_EQ(c.view, placement.view) << c.name;
        const QRect moved(placement.window, c.window.size());
        // Only the "no room" case is exempt, since its view at 232 overlaps the window's 0 to 316.
        // Every other view must lie on the area without touching the moved window.
        if (std::string_view(c.name).find("no room") == std::string_view::npos) {
            EXPECT_TRUE(c.area.contains(placement.view)) << c.name;
            EXPECT_TRUE(c.area.contains(moved)) << c.name;
            EXPECT_FALSE(moved.intersects(placement.view)) << c.name;
        }
    }
}

}  // namespace
