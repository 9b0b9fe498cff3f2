#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include <gtest/gtest.h>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include "Unit1.h"
#include "boxes.h"
#include "brelvik/random_source.h"
#include "step_numbers.h"
#include "training_run.h"

namespace window_test {

// Values that the 10-10-11 network's creation draws from a fresh source.
inline constexpr std::int64_t kCreationDraws = 231;

// How many values `source` has handed out since it was fresh.
inline std::int64_t DrawsFrom(const brelvik::RandomSource& source)
{
    brelvik::RandomSource fresh;
    std::int64_t draws = 0;
    while (fresh.State() != source.State()) {
        fresh.Next();
        ++draws;
    }
    return draws;
}

// The network after `steps` steps of the training run from start-up, which
// the window's own run follows.
// The window's network, which is a TBrelvik unless it was made a TBrelvikDouble
// (--double); throws std::bad_variant_access if it is not.
inline const brelvik::TBrelvik& LongDouble(const brelvik::app::TAnyBrelvik& network)
{
    return std::get<brelvik::TBrelvik>(network);
}

// The step the diagram shows, taken by a TBrelvik.
inline const brelvik::app::TStepNumbers& LongDoubleStep(const std::optional<brelvik::app::TAnyStepNumbers>& step)
{
    return std::get<brelvik::app::TStepNumbers>(step.value());
}

inline brelvik::TBrelvik TrainedFromStart(std::int64_t steps)
{
    brelvik::counting::TrainingRun<long double> run;
    for (std::int64_t step = 0; step < steps; ++step) {
        run.Step();
    }
    return run.Network();
}

inline void Click(QWidget& widget)
{
    QTest::mouseClick(&widget, Qt::LeftButton);
}

// Runs `action` at the application's next message pass: inside a training
// run, that is the pass after step 100.
inline void AtNextMessagePass(std::function<void()> action)
{
    QTimer::singleShot(0, qApp, std::move(action));
}

// What the error display showed.
struct ShownError {
    bool shown = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Reads the error display at the next message pass and closes it by a click
// on its OK button.
inline void CloseErrorDisplayWhenShown(ShownError& seen)
{
    AtNextMessagePass([&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = {true, box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
        Click(*box->button(QMessageBox::Ok));
    });
}

// A shown window on a network drawn from a fresh source of its own.
class WindowTest : public ::testing::Test {
protected:
    WindowTest()
    {
        form.show();
        static_cast<void>(QTest::qWaitForWindowExposed(&form));
    }

    ~WindowTest() override
    {
        // A window closed during a run leaves that run's busy cursor behind.
        while (QApplication::overrideCursor() != nullptr) {
            QApplication::restoreOverrideCursor();
        }
    }

    QCheckBox& Box(int number) { return brelvik::app::FindBox(form.components(), number); }
    QPushButton& Button(const char* name) { return *form.findChild<QPushButton*>(QLatin1StringView(name)); }
    QPushButton& TrainingButton() { return Button("ButtonTraining"); }

    // Training steps done since the window was made.
    std::int64_t StepsDone() const { return (DrawsFrom(source) - kCreationDraws) / 10; }

    brelvik::RandomSource source;
    TForm1 form{source};
};

}  // namespace window_test
