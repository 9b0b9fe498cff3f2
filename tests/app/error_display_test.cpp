/*
 * Checks that errors thrown from a click handler, at start-up or shut-down, and during a training
 * run all reach one critical message box, which the helpers record in a ShownError and close as
 * soon as it appears. The tests also check what the event loop and window do after such an error.
 */
#include <QtCore/QEventLoop>

#include "application.h"
#include "brelvik/errors.h"
#include "window_fixture.h"

namespace {

using window_test::AtNextMessagePass;
using window_test::Click;
using window_test::CloseErrorDisplayWhenShown;
using window_test::ShownError;
using window_test::WindowTest;

TEST(ErrorDisplay, HandlerErrorIsShownAndTheEventLoopGoesOn)
{
    QPushButton failing;
    QObject::connect(&failing, &QPushButton::clicked,
                     brelvik::app::Guarded([] { throw brelvik::RangeError("SetInput: index 12 outside 0..9"); }));
    failing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&failing));

    ShownError seen;
    bool loopWentOn = false;
    QEventLoop loop;
    // The click happens inside loop.exec(), so the thrown error meets a running event loop; the
    // inner pass runs only if that loop carried on after the display closed.
    AtNextMessagePass([&] {
        CloseErrorDisplayWhenShown(seen);
        Click(failing);
        AtNextMessagePass([&] {
            loopWentOn = true;
            loop.quit();
        });
    });
    loop.exec();

    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(QString::fromUtf8("Bereichsüberschreitung."), seen.text);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), seen.title);
    EXPECT_EQ(QMessageBox::Critical, seen.icon);
    EXPECT_EQ(QMessageBox::StandardButtons(QMessageBox::Ok), seen.buttons);
    EXPECT_TRUE(loopWentOn);
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

TEST(ErrorDisplay, StartUpAndShutDownErrorsReachTheSameDisplay)
{
    ShownError seen;
    CloseErrorDisplayWhenShown(seen);
    // RunShowingErrors returns false when its function throws and true when it returns normally.
    EXPECT_FALSE(brelvik::app::RunShowingErrors(
        [] { throw brelvik::IntegerOverflow("TBrelvik: InputHiddenWeights needs 2147483648 bytes, 2^31 or more"); }));
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(QString::fromUtf8("Integer-Überlauf."), seen.text);
    EXPECT_TRUE(brelvik::app::RunShowingErrors([] {}));
}

using ErrorDuringRunTest = WindowTest;

TEST_F(ErrorDuringRunTest, RunStaysMarkedActiveUntilTheNextTrainingClick)
{
    // Renaming box 21 makes its lookup by name fail partway through the run; the name is put back
    // at the end so later tests can find the box.
    Box(21).setObjectName("Unfindable");
    ShownError seen;
    CloseErrorDisplayWhenShown(seen);
    Click(TrainingButton());

    EXPECT_TRUE(seen.shown);
    EXPECT_EQ("No check box named CheckBox21.", seen.text.toStdString());
    // The first pattern's first change (box 3) runs the recall display, which
    // fails: the run ends there, three draws into its first step.
    EXPECT_EQ(window_test::kCreationDraws + 3, window_test::DrawsFrom(source));
    EXPECT_FALSE(form.stopped());
    EXPECT_EQ("Stop training", TrainingButton().text());
    ASSERT_NE(nullptr, QApplication::overrideCursor());
    EXPECT_EQ(Qt::WaitCursor, QApplication::overrideCursor()->shape());

    // Only this second click leaves the running state and removes the wait cursor.
    Click(TrainingButton());
    EXPECT_TRUE(form.stopped());
    EXPECT_EQ("Start training", TrainingButton().text());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    form.findChild<QCheckBox*>("Unfindable")->setObjectName("CheckBox21");
}

}  // namespace
