#include "inside_view.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <QtGui/QAction>
#include <QtGui/QRegularExpressionValidator>
#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "Unit1.h"
#include "application.h"
#include "count_view.h"
#include "curve_view.h"
#include "network_view.h"
#include "placement.h"
#include "scoring.h"
#include "training_run.h"

namespace brelvik::app {
namespace {

// Shortest time between two refreshes during a run: scoring all patterns
// costs about a millisecond, so a fast run is not slowed by it.
constexpr qint64 kRefreshMilliseconds = 100;

QLabel* NewLabel(QWidget& parent, const QString& name)
{
    auto* label = new QLabel(&parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* NewCaption(QWidget& parent, const QString& name, const QString& text)
{
    QLabel* caption = NewLabel(parent, name);
    caption->setWordWrap(true);
    caption->setText(text);
    return caption;
}

}  // namespace

TInsideView::TInsideView(TForm1& form)
    : form_(form), nativeWindowWatch_(*this, [this] {
          QMetaObject::invokeMethod(this, [this] {
              hide();
              destroy();
          }, Qt::QueuedConnection);
      })
{
    setWindowTitle(QStringLiteral("Inside TBrelvik"));
    setObjectName(QStringLiteral("InsideView"));
    setWindowIcon(form.windowIcon());
    // Closing the demonstration window ends the program, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(600, 440);
    resize(720, 520);

    step_ = NewLabel(*this, QStringLiteral("Step"));
    rate_ = NewLabel(*this, QStringLiteral("Rate"));
    running_ = NewLabel(*this, QStringLiteral("Running"));
    figures_ = NewLabel(*this, QStringLiteral("Figures"));
    figures_->setAccessibleName(QStringLiteral("Scores on all 1024 patterns"));
    startOver_ = new QPushButton(QStringLiteral("Start over"), this);
    startOver_->setObjectName(QStringLiteral("StartOver"));
    startOver_->setToolTip(QStringLiteral("A new network with the initial weights and the patterns from the "
                                          "start, as if the program had just been started"));
    stepButton_ = new QPushButton(QStringLiteral("Step"), this);
    stepButton_->setObjectName(QStringLiteral("StepButton"));
    stepButton_->setToolTip(QStringLiteral("Exactly one step of a training run (F10, in both windows): a random "
                                           "pattern on the boxes, then one step of back-propagation"));
    speed_ = new QComboBox(this);
    speed_->setObjectName(QStringLiteral("Speed"));
    speed_->setAccessibleName(QStringLiteral("Speed of training runs"));
    speed_->setToolTip(QStringLiteral("How fast a training run goes: at full speed, or slowly enough to watch "
                                      "the patterns and the weights change"));
    speed_->addItem(QStringLiteral("Full speed"), 0);
    for (const int stepsPerSecond : {1000, 100, 10, 1}) {
        speed_->addItem(stepsPerSecond == 1 ? QStringLiteral("1 step/s") : QStringLiteral("%1 steps/s").arg(stepsPerSecond),
                        stepsPerSecond);
    }
    const counting::RunSettings defaults = TForm1::StartSettings();
    learningRate_ = new QDoubleSpinBox(this);
    learningRate_->setObjectName(QStringLiteral("LearningRate"));
    learningRate_->setAccessibleName(QStringLiteral("Learning rate"));
    learningRate_->setDecimals(3);
    learningRate_->setRange(0.001, 10.0);
    learningRate_->setSingleStep(0.05);
    learningRate_->setValue(defaults.learningRate);
    hidden_ = new QSpinBox(this);
    hidden_->setObjectName(QStringLiteral("HiddenUnits"));
    hidden_->setAccessibleName(QStringLiteral("Hidden units"));
    hidden_->setRange(1, 64);
    hidden_->setValue(defaults.hidden);
    randomState_ = new QLineEdit(QString::number(defaults.randomState), this);
    randomState_->setObjectName(QStringLiteral("RandomState"));
    randomState_->setAccessibleName(QStringLiteral("Random source's starting state"));
    randomState_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,10}")), randomState_));
    randomState_->setMaximumWidth(110);
    curve_ = new TCurveView(1 << counting::kInputs, this);
    counts_ = new TCountView(this);
    network_ = new TNetworkView(this);
    diagram_ = NewLabel(*this, QStringLiteral("Diagram"));
    diagram_->setWordWrap(true);
    panel_ = NewLabel(*this, QStringLiteral("StepPanel"));
    panel_->setWordWrap(true);
    auto* legend = NewLabel(*this, QStringLiteral("Legend"));
    legend->setWordWrap(true);
    legend->setText(QStringLiteral("Units shaded by activation (white 0, black 1); connections blue for a positive "
                                   "weight, red for a negative one, wider for a larger one; \u03b4 an error term. "
                                   "Hover for exact values."));
    network_->OnSelection([this] { ShowPanel(); });

    auto* state = new QHBoxLayout;
    state->addWidget(step_);
    state->addSpacing(16);
    state->addWidget(running_);
    state->addSpacing(16);
    state->addWidget(rate_);
    state->addStretch();
    state->addWidget(speed_);
    state->addWidget(stepButton_);
    state->addWidget(startOver_);
    auto* experiment = new QHBoxLayout;
    auto* experimentCaption = new QLabel(QStringLiteral("For Start over:"), this);
    experimentCaption->setToolTip(QStringLiteral("The network that Start over makes; 0.2, 10 and 0 give the one "
                                                 "of a freshly started program"));
    experiment->addWidget(experimentCaption);
    for (const auto& [caption, control] : {std::pair<QString, QWidget*>{QStringLiteral("learning rate"), learningRate_},
                                           {QStringLiteral("hidden units"), hidden_},
                                           {QStringLiteral("random state"), randomState_}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        experiment->addSpacing(8);
        experiment->addWidget(label);
        experiment->addWidget(control);
    }
    experiment->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(figures_);
    left->addWidget(curve_, 3);
    left->addWidget(NewCaption(*this, QStringLiteral("CurveCaption"), TCurveView::Caption()));
    left->addWidget(counts_, 1);
    left->addWidget(NewCaption(*this, QStringLiteral("CountCaption"), TCountView::Caption()));
    auto* right = new QVBoxLayout;
    right->addWidget(diagram_);
    right->addWidget(network_, 1);
    right->addWidget(panel_);
    right->addWidget(legend);
    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 3);
    panes->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(state);
    layout->addLayout(experiment);
    layout->addLayout(panes, 1);

    connect(startOver_, &QPushButton::clicked, this, Guarded([this] { StartOver(); }));
    connect(&form_, &TForm1::runStarted, this, Guarded([this] { RunStarted(); }));
    connect(&form_, &TForm1::messagePass, this, Guarded([this] { MessagePass(); }));
    connect(&form_, &TForm1::runStopped, this, Guarded([this] { RunStopped(); }));
    connect(&form_, &TForm1::recallShown, this, Guarded([this] { ShowRecall(); }));
    connect(&form_, &TForm1::networkReplaced, this, Guarded([this] { NetworkReplaced(); }));
    connect(speed_, &QComboBox::currentIndexChanged, this,
            Guarded([this] { form_.SetStepsPerSecond(speed_->currentData().toInt()); }));
    connect(stepButton_, &QPushButton::clicked, this, Guarded([this] { form_.TakeOneStep(); }));
    // F10 as in the window: a step per press at once (a button's own shortcut
    // clicks it a tenth of a second later, and not again meanwhile).
    auto* stepKey = new QAction(this);
    stepKey->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(stepKey);
    connect(stepKey, &QAction::triggered, this, Guarded([this] { form_.TakeOneStep(); }));
    connect(&form_, &TForm1::stepTaken, this,
            [this](const TBrelvik& before) { RunShowingErrors([&] { StepTaken(before); }); });
    // Made during a run: its speed is measured from now.
    if (!form_.stopped()) {
        RunStarted();
    }
}

TInsideView::~TInsideView() = default;

void TInsideView::Open()
{
    if (!placed_) {
        const QRect frame = form_.frameGeometry();
        const QRect client = form_.geometry();
        const QSize decoration(frame.width() - client.width(), frame.height() - client.height());
        const QRect area = form_.screen()->availableGeometry();
        const QSize inner = size().boundedTo(area.size() - decoration).expandedTo(minimumSize());
        resize(inner);
        move(PlaceBeside(frame, inner + decoration, area));
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TInsideView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The steps taken while the view was closed join the curve once replayed.
    curve_->CatchUp(form_.stepsDone(), form_.network(), form_.settings());
    Refresh();
}

void TInsideView::Refresh()
{
    const counting::Score score = counting::ScoreNetwork(form_.network());
    const std::int64_t step = form_.stepsDone();
    curve_->AddPoint({step, score.shown, score.largest, score.mse});
    counts_->SetScores(score.perCount);
    if (!network_->step()) {
        ShowNetwork();
    }
    step_->setText(QStringLiteral("Step %1").arg(step));
    figures_->setText(QString::fromStdString(counting::ReportLine(step, score)));
    // A label with a name of its own gives screen readers that name only: the figures go in its description.
    figures_->setAccessibleDescription(figures_->text());
    ShowRunState();
    sinceRefresh_.start();
}

void TInsideView::RunStarted()
{
    runFirstStep_ = form_.stepsDone();
    runClock_.start();
    ShowRunState();
    // The last Step's numbers no longer describe the network.
    ShowNetwork();
}

void TInsideView::MessagePass()
{
    if (!isVisible() || (sinceRefresh_.isValid() && sinceRefresh_.elapsed() < kRefreshMilliseconds)) {
        return;
    }
    Refresh();
}

void TInsideView::RunStopped()
{
    lastRunRate_ = RunRate();
    if (isVisible()) {
        Refresh();
    }
}

double TInsideView::RunRate() const
{
    const double seconds = double(runClock_.nsecsElapsed()) * 1e-9;
    return seconds > 0.0 ? double(form_.stepsDone() - runFirstStep_) / seconds : 0.0;
}

void TInsideView::ShowRunState()
{
    const bool running = !form_.stopped();
    running_->setText(running ? QStringLiteral("Training run going on") : QStringLiteral("No training run"));
    if (running) {
        rate_->setText(QStringLiteral("%1 steps/s in this run").arg(std::llround(RunRate())));
    } else if (lastRunRate_ >= 0.0) {
        rate_->setText(QStringLiteral("%1 steps/s in the last run").arg(std::llround(lastRunRate_)));
    } else {
        // Steps taken before the view was made, or by Step alone, were not timed.
        rate_->setText(form_.stepsDone() > 0 ? QStringLiteral("No run timed yet") : QStringLiteral("No run yet"));
    }
    startOver_->setEnabled(!running);
    stepButton_->setEnabled(!running);
}

void TInsideView::ShowRecall()
{
    // During a run the next refresh shows the run's pattern.
    if (form_.stopped()) {
        ShowNetwork();
    }
}

void TInsideView::StepTaken(const TBrelvik& before)
{
    const TBrelvik& after = form_.network();
    network_->SetStep(before, after);
    int count = 0;
    for (std::int16_t k = 0; k < after.NumOutputs(); ++k) {
        count = after.Targets()[std::size_t(k)] == 1.0 ? k : count;
    }
    diagram_->setText(QStringLiteral("Step %1 on the input boxes' pattern, target output %2: its forward pass, "
                                     "its error terms (\u03b4) and the weights after it.")
                          .arg(form_.stepsDone())
                          .arg(count));
    ShowPanel();
    if (isVisible()) {
        Refresh();
    }
}

void TInsideView::ShowPanel()
{
    if (!network_->step()) {
        panel_->setText(QStringLiteral("Step (F10) takes one training step and shows its numbers here."));
        return;
    }
    const QString selected = network_->Selected(Digits::Rounded);
    panel_->setText(selected.isEmpty() ? QStringLiteral("Click a unit for its numbers of this step; hover over a "
                                                        "connection for how its weight changed.")
                                       : selected);
}

void TInsideView::ShowNetwork()
{
    // The window's own network is left as it is: its activations may never
    // have been computed (none are before the first recall or step).
    TBrelvik copy = form_.network();
    QStringList ticked;
    for (std::int16_t i = 0; i < copy.NumInputs(); ++i) {
        const double input = form_.GetInput(i);
        copy.SetInput(i, input);
        if (input == 1.0) {
            ticked << QString::number(i + 1);
        }
    }
    copy.Propagate();
    network_->SetNetwork(copy);
    const QString pattern = ticked.isEmpty() ? QStringLiteral("no input box ticked")
                                             : QStringLiteral("input boxes %1 ticked").arg(ticked.join(u", "));
    QString text = QStringLiteral("The network after step %1, on the pattern %2 (count %3)")
                       .arg(form_.stepsDone())
                       .arg(pattern)
                       .arg(ticked.size());
    text += form_.stopped() ? QStringLiteral(".") : QStringLiteral("; during a run it may lag by up to a refresh.");
    diagram_->setText(text);
    ShowPanel();
}

void TInsideView::StartOver()
{
    bool read = false;
    const qulonglong state = randomState_->text().toULongLong(&read);
    if (!read || state > std::numeric_limits<std::uint32_t>::max()) {
        throw std::range_error("The random state is a whole number from 0 to 4294967295");
    }
    form_.StartOver({learningRate_->value(), std::int16_t(hidden_->value()), std::uint32_t(state)});
}

void TInsideView::NetworkReplaced()
{
    curve_->Clear();
    lastRunRate_ = -1.0;
    ShowNetwork();
    if (isVisible()) {
        Refresh();
    }
}

}  // namespace brelvik::app
