// The inside view's widgets: made in one order (the keyboard's focus follows
// it), laid out in rows above two pages, and connected to their handlers and
// to the window. The constructor runs these phases in turn; each widget keeps
// a name of its own for tests and screen readers.

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QTabWidget>

#include "application.h"
#include "count_view.h"
#include "counting_task.h"
#include "curve_view.h"
#include "experiment_ranges.h"
#include "focus_ring.h"
#include "inside_view.h"
#include "network_view.h"
#include "steady_text.h"
#include "unit_view.h"

namespace brelvik::app {
namespace {

// The view's contents in its scroll area: as tall as the view, down to their
// minimum, like a window's own layout. A scroll area would otherwise give
// them the height their wrapped captions want at the width (their height for
// width), which is more than a view of the wanted size has, and scroll where
// the captions and the diagram can share the room.
class TViewContent : public QWidget {
public:
    explicit TViewContent(QWidget& parent) : QWidget(&parent) {}
    bool hasHeightForWidth() const override { return false; }
    int heightForWidth(int) const override { return -1; }
};

}  // namespace

TInsideView::TInsideView(TWatchedWindow& window)
    : window_(window), nativeWindowWatch_(*this, [this] {
          QMetaObject::invokeMethod(
              this,
              [this] {
                  hide();
                  destroy();
              },
              Qt::QueuedConnection);
      })
{
    // Names the variant the window runs: "Inside TBrelvik", or with --double "Inside TBrelvikDouble".
    setWindowTitle(QStringLiteral("Inside ") + VariantName(window.network()));
    setObjectName(QStringLiteral("InsideView"));
    setWindowIcon(window.widget().windowIcon());
    // Closing the demonstration window ends the program, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(kLeast);
    resize(kWanted);
    settle_ = new QTimer(this);
    settle_->setInterval(50);
    connect(settle_, &QTimer::timeout, this, Guarded([this] { Settle(); }));
    MakeRunState();
    MakeButtons();
    MakeExperimentControls();
    MakeDiagram();
    MakeStageControls();
    LayOut();
    ConnectControls();
    AddKeys();
    ListenToWindow();
    ShowPending();
    // Made last, so that it lies over every other widget.
    focusRing_ = new TFocusRing(*this);
    // Made during a run: its speed is measured from now.
    if (!window_.stopped()) {
        RunStarted();
    }
}

TInsideView::~TInsideView() = default;

void TInsideView::MakeRunState()
{
    step_ = NewLabel(*this, QStringLiteral("Step"));
    rate_ = NewLabel(*this, QStringLiteral("Rate"));
    running_ = NewLabel(*this, QStringLiteral("Running"));
    figures_ = NewLabel(*this, QStringLiteral("Figures"));
    // Wrapped, so that a narrow view cuts none of it off.
    figures_->setWordWrap(true);
    figures_->setAccessibleName(QStringLiteral("Scores on all 1024 patterns"));
}

void TInsideView::MakeButtons()
{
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
    tryPattern_ = new QPushButton(QStringLiteral("Try this pattern"), this);
    tryPattern_->setObjectName(QStringLiteral("TryPattern"));
    tryPattern_->setToolTip(
        QStringLiteral("What if: the numbers one step on the pattern of the input boxes would give, worked out on "
                       "a copy; the window's network and its run stay as they are"));
    speed_ = new QComboBox(this);
    speed_->setObjectName(QStringLiteral("Speed"));
    speed_->setAccessibleName(QStringLiteral("Speed of training runs"));
    speed_->setToolTip(QStringLiteral("How fast a training run goes: at full speed, or slowly enough to watch "
                                      "the patterns and the weights change; at %1 steps a second or slower the "
                                      "diagram shows every step's numbers")
                           .arg(counting::kEveryStepShownUpTo));
    speed_->addItem(QStringLiteral("Full speed"), 0);
    for (const int stepsPerSecond : counting::kPacedSpeeds) {
        speed_->addItem(
            stepsPerSecond == 1 ? QStringLiteral("1 step/s") : QStringLiteral("%1 steps/s").arg(stepsPerSecond),
            stepsPerSecond);
    }
    speed_->setCurrentIndex(std::max(0, speed_->findData(window_.stepsPerSecond())));
}

void TInsideView::MakeExperimentControls()
{
    // The settings the window's network was started from (the command line's, or a Start over's).
    const counting::RunSettings defaults = window_.settings();
    learningRate_ = new QDoubleSpinBox(this);
    learningRate_->setObjectName(QStringLiteral("LearningRate"));
    learningRate_->setAccessibleName(QStringLiteral("Learning rate"));
    learningRate_->setToolTip(
        QStringLiteral("The learning rate of the network that Start over makes (0.2 at "
                       "start-up): how far each step moves the weights"));
    learningRate_->setDecimals(3);
    learningRate_->setRange(counting::kLeastLearningRate, counting::kMostLearningRate);
    learningRate_->setSingleStep(0.05);
    learningRate_->setValue(defaults.learningRate);
    hidden_ = new QSpinBox(this);
    hidden_->setObjectName(QStringLiteral("HiddenUnits"));
    hidden_->setAccessibleName(QStringLiteral("Hidden units"));
    hidden_->setToolTip(QStringLiteral("The number of hidden units of the network that Start over makes, %1 to %2 "
                                       "(10 at start-up)")
                            .arg(counting::kLeastHidden)
                            .arg(counting::kMostHidden));
    hidden_->setRange(counting::kLeastHidden, counting::kMostHidden);
    hidden_->setValue(defaults.hidden);
    randomState_ = new QLineEdit(QString::number(defaults.randomState), this);
    randomState_->setObjectName(QStringLiteral("RandomState"));
    randomState_->setAccessibleName(QStringLiteral("Random source's starting state"));
    randomState_->setToolTip(QStringLiteral("The state the random source starts from for Start over, a whole "
                                            "number from 0 to %1 (0 at start-up): it draws the initial "
                                            "weights and the patterns")
                                 .arg(counting::kMostRandomState));
    // Digits only; a number beyond the range is refused by Start over, not cut.
    randomState_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,20}")), randomState_));
    randomState_->setMaximumWidth(100);
    goToStep_ = new QSpinBox(this);
    goToStep_->setObjectName(QStringLiteral("GoToStepField"));
    goToStep_->setAccessibleName(QStringLiteral("Step to go to"));
    goToStep_->setRange(0, int(counting::kMostStep));
    goToStep_->setGroupSeparatorShown(false);
    goToStep_->setToolTip(QStringLiteral("A step of the run, 0 to %1: Go to step starts over with these settings "
                                         "and takes the run to it, its last step shown as a Step")
                              .arg(counting::kMostStep));
    goToStepButton_ = new QPushButton(QStringLiteral("Go to step"), this);
    goToStepButton_->setObjectName(QStringLiteral("GoToStep"));
    goToStepButton_->setToolTip(goToStep_->toolTip());
    pending_ = NewLabel(*this, QStringLiteral("Pending"));
    pending_->setWordWrap(true);
}

void TInsideView::MakeDiagram()
{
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
                       "weight, red for a negative one, wider for a larger one; \u03b4 the textbook's error term "
                       "(the class's has the other sign). "
                       "Hover for exact values."));
    network_->OnSelection([this] { ShowPanel(); });
}

void TInsideView::MakeStageControls()
{
    stageBack_ = new QPushButton(QStringLiteral("\u25c0 Back"), this);
    stageBack_->setObjectName(QStringLiteral("StageBack"));
    stageBack_->setToolTip(QStringLiteral("The step's stage before this one (Left or Page Up)"));
    stageNext_ = new QPushButton(QStringLiteral("Next \u25b6"), this);
    stageNext_->setObjectName(QStringLiteral("StageNext"));
    stageNext_->setToolTip(
        QStringLiteral("The step's next stage: forward pass, output error terms, hidden error "
                       "terms, weight and threshold changes (Right or Page Down)"));
    stage_ = NewLabel(*this, QStringLiteral("Stage"));
}

void TInsideView::LayOut()
{
    auto* state = new QHBoxLayout;
    state->addWidget(new TSteadyText(*this, *step_));
    state->addSpacing(16);
    state->addWidget(new TSteadyText(*this, *running_));
    state->addSpacing(16);
    state->addWidget(new TSteadyText(*this, *rate_));
    state->addStretch();
    QHBoxLayout* controls = ControlRow();
    QGridLayout* experiment = ExperimentRow();
    MakePages();
    // Everything in a scroll area, which scrolls only where the view is
    // smaller than the least at which all of it shows.
    auto* content = new TViewContent(*this);
    content->setObjectName(QStringLiteral("ViewContent"));
    content->setMinimumSize(kMinimum);
    auto* layout = new QVBoxLayout(content);
    layout->addLayout(state);
    layout->addLayout(controls);
    layout->addLayout(experiment);
    layout->addLayout(panes_, 1);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ViewScroll"));
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    FitToFont();
}

QHBoxLayout* TInsideView::ControlRow()
{
    auto* controls = new QHBoxLayout;
    controls->addWidget(speed_);
    controls->addWidget(stepButton_);
    controls->addWidget(tryPattern_);
    controls->addWidget(startOver_);
    controls->addStretch();
    copyCommand_ = new QPushButton(QStringLiteral("Copy command"), this);
    copyCommand_->setObjectName(QStringLiteral("CopyCommand"));
    controls->addWidget(copyCommand_);
    return controls;
}

QGridLayout* TInsideView::ExperimentRow()
{
    // The caption on a line of its own and each setting's name above its
    // control, so that the row fits a narrow view with every name whole.
    auto* experiment = new QGridLayout;
    experiment->setVerticalSpacing(0);
    auto* experimentCaption = new QLabel(QStringLiteral("Start over with:"), this);
    experimentCaption->setToolTip(
        QStringLiteral("The network that Start over makes; 0.2, 10 and 0 give the one "
                       "of a freshly started program"));
    int column = 0;
    for (const auto& [caption, control] : {std::pair<QString, QWidget*>{QStringLiteral("learning rate"), learningRate_},
                                           {QStringLiteral("hidden units"), hidden_},
                                           {QStringLiteral("random state"), randomState_},
                                           {QStringLiteral("step"), goToStep_}}) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        label->setToolTip(control->toolTip());
        experiment->addWidget(label, 1, column);
        experiment->addWidget(control, 2, column);
        ++column;
    }
    experiment->addWidget(goToStepButton_, 2, column++);
    experiment->setColumnStretch(column, 1);
    experiment->addWidget(experimentCaption, 0, 0, 1, column + 1);
    experiment->addWidget(pending_, 3, 0, 1, column + 1);
    return experiment;
}

void TInsideView::MakePages()
{
    // Side by side in a wide view; in a narrow one, tabs.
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
    // Their widths come from the view's, never from their texts' (see Arrange).
    for (QWidget* page : {learning_, inside_}) {
        page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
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
}

void TInsideView::ConnectControls()
{
    connect(startOver_, &QPushButton::clicked, this, Guarded([this] { StartOver(); }));
    connect(tabs_, &QTabWidget::currentChanged, this, Guarded([this] {
                if (units_->isVisible()) {
                    units_->SetNetwork(window_.network());
                }
            }));
    connect(copyCommand_, &QPushButton::clicked, this, Guarded([this] {
                QGuiApplication::clipboard()->setText(Command());
                copyCommand_->setText(QStringLiteral("Copied"));
                QTimer::singleShot(1500, copyCommand_,
                                   [this] { copyCommand_->setText(QStringLiteral("Copy command")); });
            }));
    connect(goToStepButton_, &QPushButton::clicked, this, Guarded([this] { GoToStepAsked(); }));
    connect(goToStep_, &QSpinBox::editingFinished, this, Guarded([this] {
                // Enter in the field goes there too; leaving it does not.
                if (goToStep_->hasFocus() && goToStepButton_->isEnabled()) {
                    GoToStepAsked();
                }
            }));
    connect(tryPattern_, &QPushButton::clicked, this, Guarded([this] { TryPattern(); }));
    connect(learningRate_, &QDoubleSpinBox::valueChanged, this, Guarded([this] { ShowPending(); }));
    connect(hidden_, &QSpinBox::valueChanged, this, Guarded([this] { ShowPending(); }));
    connect(randomState_, &QLineEdit::textChanged, this, Guarded([this] { ShowPending(); }));
    connect(speed_, &QComboBox::currentIndexChanged, this,
            Guarded([this] { window_.SetStepsPerSecond(speed_->currentData().toInt()); }));
    connect(stepButton_, &QPushButton::clicked, this, Guarded([this] { window_.TakeOneStep(); }));
    connect(stageBack_, &QPushButton::clicked, this, Guarded([this] { MoveStage(-1); }));
    connect(stageNext_, &QPushButton::clicked, this, Guarded([this] { MoveStage(+1); }));
}

void TInsideView::AddKeys()
{
    // Escape closes the view (a combo box's open list takes it first).
    auto* closeKey = new QAction(this);
    closeKey->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closeKey);
    connect(closeKey, &QAction::triggered, this, [this] { close(); });
    // Tab follows the panels: the controls' rows left to right, then the
    // pages' tabs (when narrow), the step's stages, the diagram and its panel.
    const std::initializer_list<QWidget*> order = {
        speed_,    stepButton_,     tryPattern_, startOver_, copyCommand_, learningRate_, hidden_,   randomState_,
        goToStep_, goToStepButton_, tabs_,       stageBack_, stageNext_,   network_,      panelArea_};
    for (auto at = order.begin(); std::next(at) != order.end(); ++at) {
        setTabOrder(*at, *std::next(at));
    }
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
    connect(stepKey, &QAction::triggered, this, Guarded([this] { window_.TakeOneStep(); }));
}

void TInsideView::ListenToWindow()
{
    WindowEvents events;
    events.runStarted = Guarded([this] { RunStarted(); });
    events.messagePass = Guarded([this] { MessagePass(); });
    events.runStopped = Guarded([this] { RunStopped(); });
    events.recallShown = Guarded([this] { ShowRecall(); });
    events.networkReplaced = Guarded([this] { NetworkReplaced(); });
    events.stepTaken = [this](const TAnyBrelvik& before) { RunShowingErrors([&] { StepTaken(before); }); };
    window_.Listen(*this, events);
}

}  // namespace brelvik::app
