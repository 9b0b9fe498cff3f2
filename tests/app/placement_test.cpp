// Where the windows go: the demonstration window kept on a small or scaled
// screen, and the inside view placed beside it.
#include <gtest/gtest.h>
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QSize>

#include "placement.h"

namespace {

using brelvik::app::PlaceBeside;
using brelvik::app::PlaceOnScreen;

struct Screen {
    const char* name;
    QRect area;
    QSize frame;
    QPoint expected;
};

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

}  // namespace
