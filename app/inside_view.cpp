#include "inside_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QRegularExpressionValidator>
#include <QtGui/QScreen>
#include <QtGui/QShowEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include "Unit1.h"
#include "application.h"
#include "command_line.h"
#include "boxes.h"
#include "count_view.h"
#include "curve_view.h"
#include "network_view.h"
#include "placement.h"
#include "unit_view.h"
#include "scoring.h"
#include "training_run.h"

namespace brelvik::app {
namespace {

QString StageName(TNetworkView::Stage stage)
{
    switch (stage) {
    case TNetworkView::Stage::Whole:
        break;
    case TNetworkView::Stage::Forward:
        return QStringLiteral("forward pass");
    case TNetworkView::Stage::OutputErrors:
        return QStringLiteral("output error terms");
    case TNetworkView::Stage::HiddenErrors:
        return QStringLiteral("hidden error terms");
    case TNetworkView::Stage::Changes:
        return QStringLiteral("weight and threshold changes");
    }
    return QStringLiteral("the whole step");
}

// "1 step/s", "2 steps/s".
QString StepsPerSecond(double rate)
{
    const long long rounded = std::llround(rate);
    return rounded == 1 ? QStringLiteral("1 step/s") : QStringLiteral("%1 steps/s").arg(rounded);
}

// What a stage computes, as a formula in words.
QString StageFormula(TNetworkView::Stage stage)
{
    switch (stage) {
    case TNetworkView::Stage::Whole:
        break;
    case TNetworkView::Stage::Forward:
        return QStringLiteral(
            "Forward pass: each hidden, then each output unit forms the weighted sum of the layer "
            "before it, and its activation y = sigmoid(sum \u2212 threshold) (labelled y).");
    case TNetworkView::Stage::OutputErrors:
        return QStringLiteral(
            "Output error terms: \u03b4 = (y \u2212 t) \u00d7 y \u00d7 (1 \u2212 y), t the "
            "target (1 for the count's output, else 0).");
    case TNetworkView::Stage::HiddenErrors:
        return QStringLiteral(
            "Hidden error terms: \u03b4 = (sum of output \u03b4 \u00d7 weight) \u00d7 h "
            "\u00d7 (1 \u2212 h). The class first moves the hidden-to-output weights and sums "
            "over the new ones; the textbook uses the old ones (both in a hidden unit's numbers).");
    case TNetworkView::Stage::Changes:
        return QStringLiteral(
            "Changes: each weight moves by \u2212rate \u00d7 \u03b4 \u00d7 activation of its "
            "sending unit, each threshold by + rate \u00d7 \u03b4; blue a rise, red a fall, wider "
            "a larger change.");
    }
    return QStringLiteral(
        "The whole step: activations of its forward pass, error terms (\u03b4) and the weights "
        "after it. Next (\u2192) walks through it stage by stage.");
}

// Shortest time between two refreshes during a run: scoring all patterns
// costs about a millisecond, so a fast run is not slowed by it.
constexpr qint64 kRefreshMilliseconds = 100;
// The size the view opens at, where the screen has room, and the least it
// may be: at that, nothing is cut off (the curve and the network then on
// tabs of their own).
constexpr QSize kWanted(720, 660);
constexpr QSize kMinimum(460, 520);
// From this width the curve and the network stand side by side.
constexpr int kWideFrom = 660;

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

// The step's panel: a wrapped text in a scroll area that gives it the
// area's width. Its size hints (its longest word, a pleasing width) would
// take several layouts of its long text at every change, which the scroll
// area asks for and does not need: they follow the font alone.
class TPanelLabel : public QLabel {
public:
    explicit TPanelLabel(QWidget& parent) : QLabel(&parent) {}
    QSize sizeHint() const override { return {fontMetrics().averageCharWidth() * 40, fontMetrics().lineSpacing() * 7}; }
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().averageCharWidth() * 10, fontMetrics().lineSpacing()};
    }
};

// Holds a label whose text changes at every step or refresh (the step, the
// run's state and rate, the figures, a step's captions), so that a change
// lays the view out again only when the new text needs another size: a
// layout pass measures every wrapped text of the view again, which cost more
// than the step it followed. The label keeps its name for tests and screen
// readers.
class TSteadyText : public QWidget {
public:
    TSteadyText(QWidget& parent, QLabel& label) : QWidget(&parent), label_(label)
    {
        label.setParent(this);
        setSizePolicy(label.sizePolicy());
        Measure();
    }

    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimum_; }
    bool hasHeightForWidth() const override { return label_.hasHeightForWidth(); }
    int heightForWidth(int width) const override { return label_.heightForWidth(width); }

protected:
    bool event(QEvent* event) override
    {
        // Posted by the label's updateGeometry (this widget has no layout).
        if (event->type() == QEvent::LayoutRequest) {
            if (Measure()) {
                updateGeometry();
            }
            return true;
        }
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            measureWidths_ = true;
        }
        return QWidget::event(event);
    }
    void showEvent(QShowEvent* event) override
    {
        // Texts set while hidden were not measured.
        QWidget::showEvent(event);
        measureWidths_ = true;
        if (Measure()) {
            updateGeometry();
        }
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        label_.setGeometry(rect());
        if (label_.wordWrap()) {
            laidOutHeight_ = label_.heightForWidth(width());
        }
    }

private:
    // True when the label now needs another size than the one laid out. A
    // wrapped label's width hints (its longest word, its widest line) take
    // several layouts of its text each: they are measured again only after a
    // change of font or style, its height at the laid-out width at every change.
    bool Measure()
    {
        bool changed = false;
        if (!label_.wordWrap() || measureWidths_) {
            const QSize hint = label_.sizeHint();
            const QSize minimum = label_.minimumSizeHint();
            changed = hint != hint_ || minimum != minimum_;
            hint_ = hint;
            minimum_ = minimum;
            measureWidths_ = false;
        }
        if (label_.wordWrap() && width() > 0) {
            const int height = label_.heightForWidth(width());
            changed = changed || height != laidOutHeight_;
            laidOutHeight_ = height;
        }
        return changed;
    }

    QLabel& label_;
    QSize hint_;
    QSize minimum_;
    int laidOutHeight_ = -1;
    bool measureWidths_ = true;
};

}  // namespace

TInsideView::TInsideView(TForm1& form)
    : form_(form), nativeWindowWatch_(*this, [this] {
          QMetaObject::invokeMethod(
              this,
              [this] {
                  hide();
                  destroy();
              },
              Qt::QueuedConnection);
      })
{
    setWindowTitle(QStringLiteral("Inside TBrelvik"));
    setObjectName(QStringLiteral("InsideView"));
    setWindowIcon(form.windowIcon());
    // Closing the demonstration window ends the program, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(kMinimum);
    resize(kWanted);

    step_ = NewLabel(*this, QStringLiteral("Step"));
    rate_ = NewLabel(*this, QStringLiteral("Rate"));
    running_ = NewLabel(*this, QStringLiteral("Running"));
    figures_ = NewLabel(*this, QStringLiteral("Figures"));
    // Wrapped, so that a narrow view cuts none of it off.
    figures_->setWordWrap(true);
    figures_->setAccessibleName(QStringLiteral("Scores on all 1024 patterns"));
    startOver_ = new QPushButton(QStringLiteral("Start over"), this);
    startOver_->setObjectName(QStringLiteral("StartOver"));
    startOver_->setToolTip(
        QStringLiteral("A new network with the learning rate, hidden units and random state set "
                       "here, and the patterns from the start; with 0.2, 10 and 0 it is the "
                       "network of a freshly started program"));
    stepButton_ = new QPushButton(QStringLiteral("Step"), this);
    stepButton_->setObjectName(QStringLiteral("StepButton"));
    stepButton_->setToolTip(
        QStringLiteral("Exactly one step of a training run (F10, in both windows): a random "
                       "pattern on the boxes, then one step of back-propagation"));
    speed_ = new QComboBox(this);
    speed_->setObjectName(QStringLiteral("Speed"));
    speed_->setAccessibleName(QStringLiteral("Speed of training runs"));
    speed_->setToolTip(
        QStringLiteral("How fast a training run goes: at full speed, or slowly enough to watch "
                       "the patterns and the weights change; at 10 steps a second or slower the "
                       "diagram shows every step's numbers"));
    speed_->addItem(QStringLiteral("Full speed"), 0);
    for (const int stepsPerSecond : {1000, 100, 10, 1}) {
        speed_->addItem(
            stepsPerSecond == 1 ? QStringLiteral("1 step/s") : QStringLiteral("%1 steps/s").arg(stepsPerSecond),
            stepsPerSecond);
    }
    speed_->setCurrentIndex(std::max(0, speed_->findData(form.stepsPerSecond())));
    // The settings the window's network was started from (the command line's, or a Start over's).
    const counting::RunSettings defaults = form.settings();
    learningRate_ = new QDoubleSpinBox(this);
    learningRate_->setObjectName(QStringLiteral("LearningRate"));
    learningRate_->setAccessibleName(QStringLiteral("Learning rate"));
    learningRate_->setToolTip(
        QStringLiteral("The learning rate of the network that Start over makes (0.2 at "
                       "start-up): how far each step moves the weights"));
    learningRate_->setDecimals(3);
    learningRate_->setRange(0.001, 10.0);
    learningRate_->setSingleStep(0.05);
    learningRate_->setValue(defaults.learningRate);
    hidden_ = new QSpinBox(this);
    hidden_->setObjectName(QStringLiteral("HiddenUnits"));
    hidden_->setAccessibleName(QStringLiteral("Hidden units"));
    hidden_->setToolTip(
        QStringLiteral("The number of hidden units of the network that Start over makes, 1 to 64 "
                       "(10 at start-up)"));
    hidden_->setRange(1, 64);
    hidden_->setValue(defaults.hidden);
    randomState_ = new QLineEdit(QString::number(defaults.randomState), this);
    randomState_->setObjectName(QStringLiteral("RandomState"));
    randomState_->setAccessibleName(QStringLiteral("Random source's starting state"));
    randomState_->setToolTip(
        QStringLiteral("The state the random source starts from for Start over, a whole "
                       "number from 0 to 4294967295 (0 at start-up): it draws the initial "
                       "weights and the patterns"));
    // Digits only; a number beyond the range is refused by Start over, not cut.
    randomState_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,20}")), randomState_));
    randomState_->setMaximumWidth(100);
    curve_ = new TCurveView(1 << counting::kInputs, this);
    counts_ = new TCountView(this);
    network_ = new TNetworkView(this);
    units_ = new TUnitView(this);
    diagram_ = NewLabel(*this, QStringLiteral("Diagram"));
    diagram_->setWordWrap(true);
    diagram_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panel_ = new TPanelLabel(*this);
    panel_->setObjectName(QStringLiteral("StepPanel"));
    panel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel_->setWordWrap(true);
    panel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The panel scrolls within a height of its own, so that a long text
    // never takes room from the diagram.
    panelArea_ = new QScrollArea(this);
    panelArea_->setObjectName(QStringLiteral("StepPanelArea"));
    panelArea_->setWidget(panel_);
    panelArea_->setWidgetResizable(true);
    panelArea_->setFrameShape(QFrame::NoFrame);
    panelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legend_ = NewLabel(*this, QStringLiteral("Legend"));
    legend_->setWordWrap(true);
    legend_->setText(
        QStringLiteral("Units shaded by activation (white 0, black 1); connections blue for a positive "
                       "weight, red for a negative one, wider for a larger one; \u03b4 an error term. "
                       "Hover for exact values."));
    network_->OnSelection([this] { ShowPanel(); });
    stageBack_ = new QPushButton(QStringLiteral("\u25c0 Back"), this);
    stageBack_->setObjectName(QStringLiteral("StageBack"));
    stageBack_->setToolTip(QStringLiteral("The step's stage before this one (Left or Page Up)"));
    stageNext_ = new QPushButton(QStringLiteral("Next \u25b6"), this);
    stageNext_->setObjectName(QStringLiteral("StageNext"));
    stageNext_->setToolTip(
        QStringLiteral("The step's next stage: forward pass, output error terms, hidden error "
                       "terms, weight and threshold changes (Right or Page Down)"));
    stage_ = NewLabel(*this, QStringLiteral("Stage"));

    auto* state = new QHBoxLayout;
    state->addWidget(new TSteadyText(*this, *step_));
    state->addSpacing(16);
    state->addWidget(new TSteadyText(*this, *running_));
    state->addSpacing(16);
    state->addWidget(new TSteadyText(*this, *rate_));
    state->addStretch();
    auto* controls = new QHBoxLayout;
    controls->addWidget(speed_);
    controls->addWidget(stepButton_);
    controls->addWidget(startOver_);
    controls->addStretch();
    copyCommand_ = new QPushButton(QStringLiteral("Copy command"), this);
    copyCommand_->setObjectName(QStringLiteral("CopyCommand"));
    copyCommand_->setToolTip(
        QStringLiteral("Copies the command that starts brelvik-demo with the learning rate, "
                       "hidden units and random state set here, this speed and this view "
                       "open, for a class to start the same experiment"));
    controls->addWidget(copyCommand_);
    // Each setting's name above its control, so that the row fits a narrow view.
    auto* experiment = new QGridLayout;
    experiment->setVerticalSpacing(0);
    auto* experimentCaption = new QLabel(QStringLiteral("Start over with"), this);
    experimentCaption->setToolTip(
        QStringLiteral("The network that Start over makes; 0.2, 10 and 0 give the one "
                       "of a freshly started program"));
    experiment->addWidget(experimentCaption, 1, 0);
    int column = 1;
    for (const auto& [caption, control] : {std::pair<QString, QWidget*>{QStringLiteral("learning rate"), learningRate_},
                                           {QStringLiteral("hidden units"), hidden_},
                                           {QStringLiteral("random state"), randomState_}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        label->setToolTip(control->toolTip());
        experiment->addWidget(label, 0, column);
        experiment->addWidget(control, 1, column);
        ++column;
    }
    experiment->setColumnStretch(column, 1);
    // Two pages: the learning (curve and counts) and the network (diagram and
    // step). Side by side in a wide view; in a narrow one, tabs.
    learning_ = new QWidget(this);
    learning_->setObjectName(QStringLiteral("LearningPage"));
    auto* left = new QVBoxLayout(learning_);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(new TSteadyText(*this, *figures_));
    left->addWidget(curve_, 3);
    left->addWidget(NewCaption(*this, QStringLiteral("CurveCaption"), TCurveView::Caption()));
    left->addWidget(counts_, 1);
    left->addWidget(NewCaption(*this, QStringLiteral("CountCaption"), TCountView::Caption()));
    left->addWidget(units_, 1);
    left->addWidget(NewCaption(*this, QStringLiteral("UnitCaption"), TUnitView::Caption()));
    inside_ = new QWidget(this);
    inside_->setObjectName(QStringLiteral("NetworkPage"));
    insideLayout_ = new QVBoxLayout(inside_);
    insideLayout_->setContentsMargins(0, 0, 0, 0);
    auto* stages = new QHBoxLayout;
    stages->addWidget(stageBack_);
    stages->addWidget(new TSteadyText(*this, *stage_), 1);
    stages->addWidget(stageNext_);
    insideLayout_->addLayout(stages);
    diagramBox_ = new TSteadyText(*this, *diagram_);
    insideLayout_->addWidget(diagramBox_);
    insideLayout_->addWidget(network_, 1);
    insideLayout_->addWidget(panelArea_);
    insideLayout_->addWidget(legend_);
    wide_ = new QWidget(this);
    wideLayout_ = new QHBoxLayout(wide_);
    wideLayout_->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("Pages"));
    panes_ = new QStackedLayout;
    panes_->addWidget(wide_);
    panes_->addWidget(tabs_);
    Arrange(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(state);
    layout->addLayout(controls);
    layout->addLayout(experiment);
    layout->addLayout(panes_, 1);
    FitToFont();

    connect(startOver_, &QPushButton::clicked, this, Guarded([this] { StartOver(); }));
    connect(tabs_, &QTabWidget::currentChanged, this, Guarded([this] {
                if (units_->isVisible()) {
                    units_->SetNetwork(form_.network());
                }
            }));
    connect(copyCommand_, &QPushButton::clicked, this, Guarded([this] {
                QGuiApplication::clipboard()->setText(Command());
                copyCommand_->setText(QStringLiteral("Copied"));
                QTimer::singleShot(1500, copyCommand_,
                                   [this] { copyCommand_->setText(QStringLiteral("Copy command")); });
            }));
    connect(&form_, &TForm1::runStarted, this, Guarded([this] { RunStarted(); }));
    connect(&form_, &TForm1::messagePass, this, Guarded([this] { MessagePass(); }));
    connect(&form_, &TForm1::runStopped, this, Guarded([this] { RunStopped(); }));
    connect(&form_, &TForm1::recallShown, this, Guarded([this] { ShowRecall(); }));
    connect(&form_, &TForm1::networkReplaced, this, Guarded([this] { NetworkReplaced(); }));
    connect(speed_, &QComboBox::currentIndexChanged, this,
            Guarded([this] { form_.SetStepsPerSecond(speed_->currentData().toInt()); }));
    connect(stepButton_, &QPushButton::clicked, this, Guarded([this] { form_.TakeOneStep(); }));
    connect(stageBack_, &QPushButton::clicked, this, Guarded([this] { MoveStage(-1); }));
    connect(stageNext_, &QPushButton::clicked, this, Guarded([this] { MoveStage(+1); }));
    // The stages by keys too, and by a presenter's remote (Page Up, Page Down).
    for (const auto& [keys, by] : {std::pair{QList<QKeySequence>{Qt::Key_Right, Qt::Key_PageDown}, +1},
                                   std::pair{QList<QKeySequence>{Qt::Key_Left, Qt::Key_PageUp}, -1}}) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        addAction(action);
        connect(action, &QAction::triggered, this, Guarded([this, by] { MoveStage(by); }));
    }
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
        // Beside the window, covering none of it: in the room there, with the
        // window moved left where the screen has too little (the view's own
        // frame taken to be as thick as the window's).
        const QRect frame = form_.frameGeometry();
        const QRect client = form_.geometry();
        const QSize decoration(frame.width() - client.width(), frame.height() - client.height());
        const QRect area = form_.screen()->availableGeometry();
        const ViewPlacement placement = PlaceViewBeside(frame, minimumSize() + decoration, size() + decoration, area);
        if (placement.window != frame.topLeft()) {
            form_.move(placement.window);
        }
        resize(placement.view.size() - decoration);
        move(placement.view.topLeft());
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

void TInsideView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool narrow = width() < kWideFrom;
    if (narrow != narrow_) {
        Arrange(narrow);
    }
    // Fonts grow with the view, from the size it opens at, in half points.
    const double grown =
        std::clamp(std::min(double(width()) / kWanted.width(), double(height()) / kWanted.height()), 1.0, 1.75);
    const double points = std::round(QApplication::font(this).pointSizeF() * grown * 2.0) / 2.0;
    if (points > 0.0 && points != font().pointSizeF()) {
        QFont grownFont = font();
        grownFont.setPointSizeF(points);
        setFont(grownFont);
        FitToFont();
    }
}

void TInsideView::Arrange(bool narrow)
{
    narrow_ = narrow;
    if (narrow) {
        tabs_->addTab(inside_, QStringLiteral("Network"));
        tabs_->addTab(learning_, QStringLiteral("Learning curve"));
        panes_->setCurrentWidget(tabs_);
    } else {
        tabs_->clear();
        wideLayout_->addWidget(learning_, 3);
        wideLayout_->addWidget(inside_, 2);
        learning_->show();
        inside_->show();
        panes_->setCurrentWidget(wide_);
        if (units_->isVisible()) {
            units_->SetNetwork(form_.network());
        }
    }
}

void TInsideView::FitToFont()
{
    // Captions keep their height whatever their text, so that the diagram never jumps.
    const int line = fontMetrics().lineSpacing();
    diagramBox_->setFixedHeight(line * 3 + 2);
    panelArea_->setFixedHeight(line * 7 + 2);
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
    // Formed only where seen: not behind the Network tab.
    if (units_->isVisible()) {
        units_->SetScore(score);
    }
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
        rate_->setText(StepsPerSecond(RunRate()) + QStringLiteral(" in this run"));
    } else if (lastRunRate_ >= 0.0) {
        rate_->setText(StepsPerSecond(lastRunRate_) + QStringLiteral(" in the last run"));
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
    if (narrow_) {
        tabs_->setCurrentWidget(inside_);
    }
    diagram_->setText(QStringLiteral("Step %1 on the input boxes' pattern (count %2). %3")
                          .arg(form_.stepsDone())
                          .arg(count)
                          .arg(OutputBoxesShow()));
    ShowPanel();
    if (isVisible()) {
        Refresh();
    }
}

void TInsideView::MoveStage(int by)
{
    if (!network_->step()) {
        return;
    }
    const int stage = std::clamp(int(network_->stage()) + by, 0, TNetworkView::kStages - 1);
    network_->SetStage(TNetworkView::Stage(stage));
    ShowPanel();
}

void TInsideView::ShowPanel()
{
    const bool step = network_->step().has_value();
    stageBack_->setEnabled(step && network_->stage() != TNetworkView::Stage::Whole);
    stageNext_->setEnabled(step && network_->stage() != TNetworkView::Stage::Changes);
    if (!step) {
        stage_->setText(QStringLiteral("After a Step: its stages"));
        panel_->setText(QStringLiteral("Step (F10) takes one training step and shows its numbers here."));
        return;
    }
    const int stage = int(network_->stage());
    stage_->setText(stage == 0 ? QStringLiteral("The whole step")
                               : QStringLiteral("Stage %1 of 4: %2").arg(stage).arg(StageName(network_->stage())));
    const QString selected = network_->Selected(Digits::Rounded);
    QStringList lines;
    if (selected.isEmpty()) {
        lines << QStringLiteral(
            "Click a unit for its numbers of this step and its connections; hover over a "
            "connection for how its weight changed.");
    } else {
        lines << selected;
    }
    lines << StageFormula(network_->stage());
    const double error = network_->step()->PatternError();
    lines << QStringLiteral("The pattern's error before the step: sum of (y \u2212 t)\u00b2 = %1.")
                 .arg(Written(error, Digits::Rounded));
    const QStringList connections = network_->SelectedConnections(Digits::Rounded);
    if (!connections.isEmpty()) {
        lines << QStringLiteral("Its connections, weight before \u2192 after (change):");
        lines += connections;
    }
    panel_->setText(lines.join(u'\n'));
}

QString TInsideView::OutputBoxesShow() const
{
    // Read from the boxes themselves: the network's answer where they show
    // the recall display of the input boxes, else a step's target (the
    // count's box alone ticked), else nothing yet (all clear after Start over).
    TBrelvik copy = form_.network();
    int count = 0;
    for (std::int16_t i = 0; i < copy.NumInputs(); ++i) {
        copy.SetInput(i, form_.GetInput(i));
        count += form_.GetInput(i) == 1.0 ? 1 : 0;
    }
    copy.Propagate();
    bool answer = true;
    bool target = true;
    for (std::int16_t k = 0; k < copy.NumOutputs(); ++k) {
        const Qt::CheckState state = FindBox(form_.components(), counting::kInputs + 1 + k).checkState();
        answer = answer && state == TForm1::RecallState(copy.Outputs()[std::size_t(k)]);
        target = target && state == (k == count ? Qt::Checked : Qt::Unchecked);
    }
    if (answer) {
        return QStringLiteral("The output boxes show the network's answer.");
    }
    if (target) {
        return QStringLiteral(
                   "The output boxes show the target of the last step, not the network's answer "
                   "(output %1 now reads %2).")
            .arg(count)
            .arg(WrittenActivation(copy.Outputs()[std::size_t(count)], Digits::Rounded));
    }
    return QStringLiteral("The output boxes show nothing yet.");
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
    text += form_.stopped() ? QStringLiteral(". ") : QStringLiteral("; during a run it may lag by up to a refresh. ");
    diagram_->setText(text + OutputBoxesShow());
    ShowPanel();
}

counting::RunSettings TInsideView::Settings() const
{
    // Refused beyond 32 bits, never cut to them.
    bool read = false;
    const qulonglong state = randomState_->text().toULongLong(&read);
    if (!read || state > std::numeric_limits<std::uint32_t>::max()) {
        throw std::range_error("The random state is a whole number from 0 to 4294967295");
    }
    return {learningRate_->value(), std::int16_t(hidden_->value()), std::uint32_t(state)};
}

QString TInsideView::Command() const
{
    return CommandFor({Settings(), speed_->currentData().toInt(), true});
}

void TInsideView::StartOver()
{
    form_.StartOver(Settings());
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
