#include "Unit1.h"

#include <algorithm>

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>

#include "application.h"
#include "boxes.h"
#include "counting_task.h"
#include "experiment_ranges.h"
#include "inside_view.h"
#include "output_look.h"
#include "placement.h"

namespace {

using brelvik::counting::kHidden;
using brelvik::counting::kInputs;
using brelvik::counting::kLearningRate;
using brelvik::counting::kOutputs;
// Input i is box i + 1, output and target k box k + 11.
constexpr int kFirstInputBox = 1;
constexpr int kFirstOutputBox = 11;
// A training run lets the window handle its messages once per this many steps.
constexpr std::int64_t kStepsPerMessagePass = 100;

double Reading(const QCheckBox& box)
{
    return box.checkState() == Qt::Checked ? 1.0 : 0.0;
}

}  // namespace

TForm1::TForm1(brelvik::RandomSource& random, QWidget* parent)
    : QWidget(parent),
      random_(&random),
      insideViewAction_(QStringLiteral("Inside view\u2026")),
      stepAction_(QStringLiteral("Step"))
{
    ui.setupUi(this);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    setWindowIcon(QIcon(QStringLiteral(":/brelvik-demo.svg")));
    // At 200, 108, unless a small or scaled screen would cut the window off there.
    move(brelvik::app::PlaceOnScreen({200, 108}, frameGeometry().size(), screen()->availableGeometry()));
    brelvik::app::MakeOutputsReadable(*ui.GroupBoxOutput);
    // Names for screen readers; the input boxes' captions are cut off, the output boxes' are bare numbers.
    for (int n = kFirstInputBox; n < kFirstInputBox + kInputs; ++n) {
        brelvik::app::FindBox(components_, n).setAccessibleName(QStringLiteral("Input %1").arg(n));
    }
    for (int k = 0; k < kOutputs; ++k) {
        brelvik::app::FindBox(components_, k + kFirstOutputBox).setAccessibleName(QStringLiteral("Output %1").arg(k));
    }
    for (int n = kFirstInputBox; n < kFirstInputBox + kInputs; ++n) {
        connect(&brelvik::app::FindBox(components_, n), &QCheckBox::stateChanged, this, brelvik::app::Guarded([this] {
            CheckBox1Click();
            emit recallShown();
        }));
    }
    connect(ui.ButtonTraining, &QPushButton::clicked, this, brelvik::app::Guarded([this] { ButtonTrainingClick(); }));
    connect(ui.ButtonClose, &QPushButton::clicked, this, brelvik::app::Guarded([this] { ButtonCloseClick(); }));
    // The inside view opens from a context menu and a shortcut, which leave the layout as it is.
    insideViewAction_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    addAction(&insideViewAction_);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Says where the inside view is; boxes and buttons without a tip of their own show it too.
    setToolTip(QStringLiteral("Ctrl+I or a right click: Inside view, how the network learns. F10: one step"));
    connect(&insideViewAction_, &QAction::triggered, this, brelvik::app::Guarded([this] { ShowInsideView(); }));
    // One step of a run at a time, for watching back-propagation work.
    stepAction_.setShortcut(QKeySequence(Qt::Key_F10));
    addAction(&stepAction_);
    connect(&stepAction_, &QAction::triggered, this, brelvik::app::Guarded([this] { TakeOneStep(); }));
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

brelvik::counting::RunSettings TForm1::StartSettings()
{
    return {};
}

bool TForm1::StartOver(const brelvik::counting::RunSettings& settings)
{
    if (!Stopped) {
        return false;
    }
    // The new network is made before anything changes, so that a failure leaves the window as it was.
    brelvik::RandomSource fresh(settings.randomState);
    brelvik::app::TAnyBrelvik net =
        doubleIntermediates_ ? brelvik::app::TAnyBrelvik(std::in_place_type<brelvik::TBrelvikDouble>, kInputs,
                                                         settings.hidden, kOutputs, settings.learningRate, fresh)
                             : brelvik::app::TAnyBrelvik(std::in_place_type<brelvik::TBrelvik>, kInputs,
                                                         settings.hidden, kOutputs, settings.learningRate, fresh);
    ownRandom_ = fresh;
    random_ = &*ownRandom_;
    Net = std::move(net);
    settings_ = settings;
    StepsDone = 0;
    // The last run was of the network replaced.
    runClock_.invalidate();
    runEnded_.reset();
    // Clear as at start-up: no recall runs, as none has run then.
    for (int n = kFirstInputBox; n < kFirstOutputBox + kOutputs; ++n) {
        brelvik::app::SetBoxState(brelvik::app::FindBox(components_, n), Qt::Unchecked);
    }
    emit networkReplaced();
    return true;
}

bool TForm1::SetDoubleIntermediates(bool on)
{
    if (!Stopped) {
        return false;
    }
    const bool was = doubleIntermediates_;
    doubleIntermediates_ = on;
    try {
        StartOver(settings_);
    } catch (...) {
        doubleIntermediates_ = was;
        throw;
    }
    return true;
}

void TForm1::ShowInsideView()
{
    if (!insideView_) {
        insideView_ = std::make_unique<brelvik::app::TInsideView>(*this);
    }
    insideView_->Open();
}

void TForm1::Listen(QObject& listener, const brelvik::app::WindowEvents& events)
{
    const auto tell = [&](auto signal, const auto& handler) {
        if (handler) {
            connect(this, signal, &listener, handler);
        }
    };
    tell(&TForm1::runStarted, events.runStarted);
    tell(&TForm1::messagePass, events.messagePass);
    tell(&TForm1::runStopped, events.runStopped);
    tell(&TForm1::recallShown, events.recallShown);
    tell(&TForm1::networkReplaced, events.networkReplaced);
    tell(&TForm1::stepTaken, events.stepTaken);
}

void TForm1::FormCreate()
{
    Net.emplace(std::in_place_type<brelvik::TBrelvik>, kInputs, kHidden, kOutputs, kLearningRate, *random_);
    Stopped = true;
}

void TForm1::FormDestroy()
{
    Net.reset();
}

Qt::CheckState TForm1::RecallState(double v)
{
    return brelvik::app::RecallState(v);
}

double TForm1::GetInput(std::int16_t Index) const
{
    return Reading(brelvik::app::FindBox(components_, Index + kFirstInputBox));
}

double TForm1::GetTarget(std::int16_t Index) const
{
    return Reading(brelvik::app::FindBox(components_, Index + kFirstOutputBox));
}

Qt::CheckState TForm1::OutputState(std::int16_t Index) const
{
    return brelvik::app::FindBox(components_, Index + kFirstOutputBox).checkState();
}

void TForm1::ShowRecall()
{
    std::visit([this](auto& net) { ShowRecallOn(net); }, *Net);
}

template <typename Network>
void TForm1::ShowRecallOn(Network& net)
{
    for (std::int16_t i = 0; i < kInputs; ++i) {
        net.SetInput(i, GetInput(i));
    }
    net.Propagate();
    for (std::int16_t k = 0; k < kOutputs; ++k) {
        brelvik::app::SetBoxState(brelvik::app::FindBox(components_, k + kFirstOutputBox),
                                  RecallState(net.GetOutput(k)));
    }
}

void TForm1::SetRandomPattern(const brelvik::app::Components& owner)
{
    std::visit([&](auto& net) { SetRandomPatternOn(owner, net); }, *Net);
}

template <typename Network>
void TForm1::SetRandomPatternOn(const brelvik::app::Components& owner, Network& net)
{
    int count = 0;
    for (int n = 1; n <= kInputs; ++n) {
        QCheckBox& box = brelvik::app::FindBox(owner, n);
        const bool ticked = brelvik::counting::DrawTicked(*random_);
        count += ticked ? 1 : 0;
        // A changed input box runs the recall display at once, as its click
        // would; called directly, its error ends the run.
        if (brelvik::app::SetBoxState(box, ticked ? Qt::Checked : Qt::Unchecked)) {
            ShowRecallOn(net);
        }
    }
    for (int m = 0; m < kOutputs; ++m) {
        brelvik::app::SetBoxState(brelvik::app::FindBox(owner, m + kFirstOutputBox),
                                  m == count ? Qt::Checked : Qt::Unchecked);
    }
}

void TForm1::TrainStep()
{
    std::visit([this](auto& net) { TrainStepOn(net); }, *Net);
}

template <typename Network>
void TForm1::TrainStepOn(Network& net)
{
    for (std::int16_t i = 0; i < kInputs; ++i) {
        net.SetInput(i, GetInput(i));
    }
    net.Propagate();
    for (std::int16_t k = 0; k < kOutputs; ++k) {
        net.SetTarget(k, GetTarget(k));
    }
    net.BackPropagate();
    ++StepsDone;
}

void TForm1::RunStep()
{
    std::visit([this](auto& net) { RunStepOn(net); }, *Net);
}

template <typename Network>
void TForm1::RunStepOn(Network& net)
{
    SetRandomPatternOn(components_, net);
    TrainStepOn(net);
}

bool TForm1::TakeOneStep()
{
    if (!Stopped) {
        return false;
    }
    const brelvik::app::TAnyBrelvik before = *Net;
    RunStep();
    emit stepTaken(before);
    return true;
}

bool TForm1::SkipSteps(std::int64_t steps)
{
    if (!Stopped) {
        return false;
    }
    // The run's own draws and training step, without the boxes between them.
    std::visit([&](auto& net) { brelvik::counting::TrainSteps(net, *random_, steps); }, *Net);
    StepsDone += steps;
    return true;
}

std::optional<TForm1::RunTime> TForm1::lastRun() const
{
    if (!runClock_.isValid()) {
        return std::nullopt;
    }
    return runEnded_ ? *runEnded_ : RunTime{StepsDone - runFirstStep_, runClock_.nsecsElapsed()};
}

void TForm1::EndRunClock()
{
    if (runClock_.isValid() && !runEnded_) {
        runEnded_ = RunTime{StepsDone - runFirstStep_, runClock_.nsecsElapsed()};
    }
}

void TForm1::CheckBox1Click()
{
    ShowRecall();
}

void TForm1::ButtonTrainingClick()
{
    if (!Stopped) {
        // Dispatched from the running loop's message pass: the loop ends at its next test.
        Stopped = true;
        EndRunClock();
        ui.ButtonTraining->setText(QStringLiteral("Start training"));
        QApplication::restoreOverrideCursor();
        emit runStopped();
        return;
    }
    Stopped = false;
    runFirstStep_ = StepsDone;
    runEnded_.reset();
    runClock_.start();
    ui.ButtonTraining->setText(QStringLiteral("Stop training"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    emit runStarted();
    // The variant is visited once for the whole run.
    std::visit([this](auto& net) { RunUntilStopped(net); }, *Net);
    // A run ended by closing the window stops here.
    EndRunClock();
}

template <typename Network>
void TForm1::RunUntilStopped(Network& net)
{
    // 64 bits: a run never lasts long enough to overflow it.
    std::int64_t counter = 0;
    while (!Stopped) {
        if (stepsPerSecond_ > 0 && stepsPerSecond_ <= brelvik::counting::kEveryStepShownUpTo) {
            // Slow enough to read: each step is told as a Step's is.
            const brelvik::app::TAnyBrelvik before(std::in_place_type<Network>, net);
            RunStepOn(net);
            emit stepTaken(before);
        } else {
            RunStepOn(net);
        }
        ++counter;
        if (stepsPerSecond_ > 0) {
            AwaitNextStep();
        } else if (counter % kStepsPerMessagePass == 0) {
            emit messagePass();
            // Every other handler, this one's stopping branch included, runs here.
            QCoreApplication::processEvents();
        }
    }
}

void TForm1::SetStepsPerSecond(int stepsPerSecond)
{
    stepsPerSecond_ = std::clamp(stepsPerSecond, 0, brelvik::counting::kMostStepsPerSecond);
}

void TForm1::AwaitNextStep()
{
    emit messagePass();
    const QDeadlineTimer due(1000 / stepsPerSecond_, Qt::PreciseTimer);
    // Wakes the wait below when the step is due; any message wakes it sooner.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    wake.start(int(due.remainingTime()));
    do {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } while (!Stopped && !due.hasExpired());
}

void TForm1::ButtonCloseClick()
{
    Stopped = true;
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    Stopped = true;
    event->accept();
}
