/*
 * Checks the window built by the fixture against a table of expected widgets, comparing each one's
 * class, parent name, geometry, caption and enabled flag. LayoutTable builds that table: four
 * fixed entries, ten enabled input check boxes in GroupBoxInput, and eleven disabled output check
 * boxes in GroupBoxOutput. The other tests cover the window's fixed size, title, font and
 * position, and which boxes are tristate. They also check the idle start state, the network's
 * weights, the tab order, and lookup of boxes by name in any letter case.
 */
#include <string>
#include <vector>

#include <QtWidgets/QGroupBox>

#include "window_fixture.h"

namespace {

using window_test::LongDouble;
using window_test::WindowTest;

// One expected widget. parent is the objectName of its parent widget, and caption is a group box
// title or a button text.
struct Component {
    std::string name;
    std::string kind;
    std::string parent;
    QRect geometry;
    QString caption;
    bool enabled;
};

std::vector<Component> LayoutTable()
{
    std::vector<Component> table = {
        {"GroupBoxInput", "QGroupBox", "Form1", {25, 20, 49, 297}, "Input", true},
        {"GroupBoxOutput", "QGroupBox", "Form1", {234, 20, 58, 297}, "Output", false},
        {"ButtonTraining", "QPushButton", "Form1", {86, 32, 144, 25}, "Start training", true},
        {"ButtonClose", "QPushButton", "Form1", {86, 69, 144, 25}, "&Close", true},
    };
    // These are the tops of CheckBox1 to CheckBox10. The gaps alternate between 26 and 25, so they
    // are listed rather than computed.
    const int inputTops[] = {24, 50, 76, 101, 127, 153, 179, 204, 230, 256};
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "CheckBox" + std::to_string(n);
        // CheckBox1 has an empty caption, and each other input box is captioned with its own name.
        table.push_back({name,
                         "QCheckBox",
                         "GroupBoxInput",
                         {16, inputTops[n - 1], 17, 17},
                         n == 1 ? QString() : QString::fromStdString(name),
                         true});
    }
    // k runs from 0 to 10 and gives CheckBox11 to CheckBox21. For example, k=3 gives CheckBox14 at
    // y=24+72=96 with caption "3".
    for (int k = 0; k <= 10; ++k) {
        table.push_back({"CheckBox" + std::to_string(k + 11),
                         "QCheckBox",
                         "GroupBoxOutput",
                         {16, 24 + 24 * k, 40, 17},
                         QString::number(k),
                         false});
    }
    return table;
}

QString Caption(const QWidget& widget)
{
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        return group->title();
    }
    // Each kind in the table other than QGroupBox is a button class, so this cast finds a button.
    return qobject_cast<const QAbstractButton*>(&widget)->text();
}

TEST_F(WindowTest, EveryComponentSitsWhereTheLayoutSays)
{
    for (const Component& expected : LayoutTable()) {
        // SCOPED_TRACE tags every failure with the widget's name. ASSERT_NE stops the test before
        // a missing widget is dereferenced.
        SCOPED_TRACE(expected.name);
        const auto* widget = form.findChild<QWidget*>(QString::fromStdString(expected.name));
        ASSERT_NE(nullptr, widget);
        // className is the most derived class, so a subclass fails this check.
        EXPECT_EQ(expected.kind, widget->metaObject()->className());
        EXPECT_EQ(expected.parent, widget->parentWidget()->objectName().toStdString());
        EXPECT_EQ(expected.geometry, widget->geometry());
        EXPECT_EQ(expected.caption, Caption(*widget));
        EXPECT_EQ(expected.enabled, widget->isEnabled());
    }
}

TEST_F(WindowTest, WindowHasFixedSizeTitleFontAndPosition)
{
    EXPECT_EQ("Form1", form.objectName());
    EXPECT_EQ("Demo for TBrelvik", form.windowTitle());
    EXPECT_EQ(QSize(316, 336), form.size());
    // Equal minimum, maximum and current sizes mean the user cannot resize the window.
    EXPECT_EQ(QSize(316, 336), form.minimumSize());
    EXPECT_EQ(QSize(316, 336), form.maximumSize());
    EXPECT_EQ(QPoint(200, 108), form.pos());
    EXPECT_EQ("MS Sans Serif", form.font().family());
    EXPECT_EQ(11, form.font().pixelSize());
}

TEST_F(WindowTest, OnlyOutputBoxesTakeTheGreyStateFromClicks)
{
    for (int n = 1; n <= 21; ++n) {
        EXPECT_EQ(n > 10, Box(n).isTristate()) << "CheckBox" << n;
    }
}

TEST_F(WindowTest, StartsIdleWithAllBoxesClear)
{
    for (int n = 1; n <= 21; ++n) {
        EXPECT_EQ(Qt::Unchecked, Box(n).checkState()) << "CheckBox" << n;
    }
    EXPECT_EQ("Start training", TrainingButton().text());
    EXPECT_TRUE(form.stopped());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    // Creating the form must take exactly kCreationDraws values from the fixture's source.
    EXPECT_EQ(window_test::kCreationDraws, window_test::DrawsFrom(source));
}

TEST_F(WindowTest, NetworkIsTheFirstDrawFromItsSource)
{
    // A fresh source replays the same values. The form's weights match a network built here only
    // if the form's network took the first draws.
    brelvik::RandomSource fresh;
    const brelvik::TBrelvik expected(10, 10, 11, 0.2, fresh);
    EXPECT_EQ(0.2, LongDouble(form.network()).LearningRate());
    EXPECT_EQ(11, LongDouble(form.network()).NumOutputs());
    EXPECT_TRUE(std::ranges::equal(expected.InputHiddenWeights(), LongDouble(form.network()).InputHiddenWeights()));
    EXPECT_TRUE(std::ranges::equal(expected.HiddenOutputWeights(), LongDouble(form.network()).HiddenOutputWeights()));
}

TEST_F(WindowTest, TabVisitsInputsThenButtonsAndSkipsDisabledOutputs)
{
    // Tab key handling needs an active window.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Box(1).setFocus();
    std::vector<std::string> visited;
    // Twelve presses from CheckBox1 go through the nine other inputs and both buttons, then wrap
    // back to CheckBox1. The disabled outputs never get focus.
    for (int press = 0; press < 12; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    const std::vector<std::string> expected = {"CheckBox2",  "CheckBox3",      "CheckBox4",   "CheckBox5",
                                               "CheckBox6",  "CheckBox7",      "CheckBox8",   "CheckBox9",
                                               "CheckBox10", "ButtonTraining", "ButtonClose", "CheckBox1"};
    EXPECT_EQ(expected, visited);
}

TEST_F(WindowTest, BoxesAreFoundWhateverTheLetterCase)
{
    Box(12).setObjectName("cHECKbOX12");
    EXPECT_EQ(&Box(12), form.findChild<QCheckBox*>("cHECKbOX12"));
    // Unicode case folding, as QString::compare: the Kelvin sign folds to k.
    const QString kelvin = QString::fromUtf8("Chec\u212ABox12");
    Box(12).setObjectName(kelvin);
    EXPECT_EQ(kelvin, Box(12).objectName());
    Box(12).setObjectName("CheckBox120");
    EXPECT_THROW(Box(12), brelvik::app::BoxNotFound);
    Box(120).setObjectName("CheckBox12");
}

}  // namespace
