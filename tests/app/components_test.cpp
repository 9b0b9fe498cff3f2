// A window's component list keeps up with the objects it mirrors: every
// lookup sees what a walk of the owner's descendants would see now.
#include <memory>

#include <gtest/gtest.h>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QWidget>

#include "boxes.h"
#include "components.h"

namespace {

using brelvik::app::BoxNotFound;
using brelvik::app::Components;
using brelvik::app::FindBox;

QCheckBox* NewBox(QWidget& parent, const char* name)
{
    auto* box = new QCheckBox(&parent);
    box->setObjectName(QLatin1StringView(name));
    return box;
}

class ComponentsTest : public ::testing::Test {
protected:
    ComponentsTest()
    {
        first = new QGroupBox(&owner);
        second = new QGroupBox(&owner);
        one = NewBox(*first, "CheckBox1");
        two = NewBox(*second, "CheckBox2");
    }

    QWidget owner;
    Components components{owner};
    QGroupBox* first;
    QGroupBox* second;
    QCheckBox* one;
    QCheckBox* two;
};

TEST_F(ComponentsTest, ListsDescendantsDepthFirstInCreationOrder)
{
    const auto& list = components.list();
    ASSERT_EQ(4U, list.size());
    EXPECT_EQ(first, list[0].object);
    EXPECT_EQ(one, list[1].object);
    EXPECT_EQ(second, list[2].object);
    EXPECT_EQ(two, list[3].object);
    EXPECT_EQ("CheckBox2", list[3].name);
}

TEST_F(ComponentsTest, FindsBoxesAddedAndRenamedAfterAnEarlierLookup)
{
    EXPECT_EQ(two, &FindBox(components, 2));
    QCheckBox* three = NewBox(*first, "CheckBox3");
    EXPECT_EQ(three, &FindBox(components, 3));
    // Of two boxes with one name the first in walk order wins, until it is renamed.
    QCheckBox* another = NewBox(*first, "checkbox2");
    EXPECT_EQ(another, &FindBox(components, 2));
    another->setObjectName("CheckBox4");
    EXPECT_EQ(two, &FindBox(components, 2));
    EXPECT_EQ(another, &FindBox(components, 4));
}

TEST_F(ComponentsTest, ForgetsBoxesDestroyedOrMovedAway)
{
    EXPECT_EQ(one, &FindBox(components, 1));
    delete one;
    EXPECT_THROW(FindBox(components, 1), BoxNotFound);
    // A group destroyed with its boxes.
    EXPECT_EQ(two, &FindBox(components, 2));
    delete second;
    EXPECT_THROW(FindBox(components, 2), BoxNotFound);
    // A box moved to another owner, and a whole subtree moved in.
    QWidget elsewhere;
    QCheckBox* five = NewBox(*first, "CheckBox5");
    EXPECT_EQ(five, &FindBox(components, 5));
    five->setParent(&elsewhere);
    EXPECT_THROW(FindBox(components, 5), BoxNotFound);
    auto group = std::make_unique<QGroupBox>();
    QCheckBox* six = NewBox(*group, "CheckBox6");
    group.release()->setParent(&owner);
    EXPECT_EQ(six, &FindBox(components, 6));
    // Boxes added to the moved-in group are watched too.
    QCheckBox* seven = NewBox(*six->parentWidget(), "CheckBox7");
    EXPECT_EQ(seven, &FindBox(components, 7));
}

}  // namespace
