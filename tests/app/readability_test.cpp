// How readable the window is: the output boxes' grey state and captions in
// their disabled group, the names a screen reader reads for both windows, and
// the program's icon.
#include <algorithm>
#include <cmath>

#include <QtCore/QSet>
#include <QtGui/QAccessible>
#include <QtGui/QImage>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyleOptionButton>

#include "count_view.h"
#include "curve_view.h"
#include "inside_view.h"
#include "network_view.h"
#include "window_fixture.h"

namespace {

using window_test::Click;
using window_test::WindowTest;

// Relative luminance of an sRGB colour, as the web's contrast guidelines define it.
double Luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// From 1 (none) to 21 (black on white); 4.5 is the guidelines' least for text.
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast in `area` of `image` against the colour of its top-left pixel, the
// background: that of the text's darkest strokes.
double TextContrast(const QImage& image, const QRect& area)
{
    const QRgb background = image.pixel(area.topLeft());
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            strongest = std::max(strongest, Contrast(background, image.pixel(x, y)));
        }
    }
    return strongest;
}

// Pixels of two equally large images that contrast by 3 or more, the guidelines' least for the
// parts of a control.
int PlainlyDifferentPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += Contrast(a.pixel(x, y), b.pixel(x, y)) >= 3.0 ? 1 : 0;
        }
    }
    return count;
}

class ReadabilityTest : public WindowTest {
protected:
    QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QImage GrabInState(int number, Qt::CheckState state)
    {
        brelvik::app::SetBoxState(Box(number), state);
        return Grab(Box(number));
    }
};

TEST_F(ReadabilityTest, GreyOutputBoxLooksPlainlyDifferentFromClearAndTicked)
{
    ASSERT_FALSE(Box(15).parentWidget()->isEnabled());
    const QImage clear = GrabInState(15, Qt::Unchecked);
    const QImage grey = GrabInState(15, Qt::PartiallyChecked);
    const QImage ticked = GrabInState(15, Qt::Checked);
    // A 17 x 17 box holds some 100 pixels inside its frame; most of them change.
    EXPECT_GE(PlainlyDifferentPixels(clear, grey), 40);
    EXPECT_GE(PlainlyDifferentPixels(ticked, grey), 20);
    EXPECT_GE(PlainlyDifferentPixels(clear, ticked), 10);
}

TEST_F(ReadabilityTest, OutputCaptionsAndTitleContrastWithTheirBackground)
{
    for (int k = 0; k <= 10; ++k) {
        QCheckBox& box = Box(k + 11);
        SCOPED_TRACE(box.text().toStdString());
        QStyleOptionButton option;
        option.initFrom(&box);
        const QRect caption = box.style()->subElementRect(QStyle::SE_CheckBoxContents, &option, &box);
        EXPECT_GE(TextContrast(Grab(box), caption & box.rect()), 4.5);
    }
    auto& group = *form.findChild<QGroupBox*>(QStringLiteral("GroupBoxOutput"));
    EXPECT_GE(TextContrast(Grab(group), QRect(0, 0, group.width(), group.fontMetrics().height())), 4.5);
}

TEST_F(ReadabilityTest, OutputBoxesStillTakeNoClicks)
{
    Click(Box(16));
    QTest::keyClick(&Box(16), Qt::Key_Space);
    EXPECT_EQ(Qt::Unchecked, Box(16).checkState());
}

QString ReadName(QObject& object)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&object);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

TEST_F(ReadabilityTest, ScreenReadersReadEveryBoxByItsRole)
{
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(QStringLiteral("Input %1").arg(n), ReadName(Box(n)));
    }
    for (int k = 0; k <= 10; ++k) {
        EXPECT_EQ(QStringLiteral("Output %1").arg(k), ReadName(Box(k + 11)));
        EXPECT_EQ(QString::number(k), Box(k + 11).text());
    }
}

// All that a screen reader can read of `widget`: its name, description and value.
QString ReadAll(const QWidget& widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget));
    if (face == nullptr) {
        return {};
    }
    return face->text(QAccessible::Name) + u'\n' + face->text(QAccessible::Description) + u'\n' +
           face->text(QAccessible::Value);
}

TEST_F(ReadabilityTest, ScreenReadersReadTheInsideViewsFiguresAsText)
{
    form.ShowInsideView();
    auto& view = *form.insideView();
    // The step, the run's speed and state, and the scores: labels, read with their text.
    for (const char* name : {"Step", "Rate", "Running", "Figures"}) {
        const auto& label = *view.findChild<QLabel*>(QLatin1StringView(name));
        ASSERT_FALSE(label.text().isEmpty()) << name;
        EXPECT_TRUE(ReadAll(label).contains(label.text())) << name << ": " << ReadAll(label).toStdString();
    }
    // The pictures, each with its figures in words.
    EXPECT_TRUE(ReadAll(view.curve()).contains(QStringLiteral("At step 0: shown correctly")));
    EXPECT_TRUE(ReadAll(view.counts()).contains(QStringLiteral("count 10: 0 of 1")));
    EXPECT_TRUE(ReadAll(view.network()).contains(QStringLiteral("10: ")));
    view.close();
}

TEST_F(ReadabilityTest, BothWindowsHaveTheProgramsIcon)
{
    const QImage icon = form.windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull()) << "no icon, or no engine to draw it";
    // Drawn, not blank: the icon has opaque pixels of more than one colour.
    QSet<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) == 255) {
                colours.insert(icon.pixel(x, y));
            }
        }
    }
    EXPECT_GE(colours.size(), 2);
    form.ShowInsideView();
    EXPECT_EQ(form.windowIcon().cacheKey(), form.insideView()->windowIcon().cacheKey());
    form.insideView()->close();
}

}  // namespace
