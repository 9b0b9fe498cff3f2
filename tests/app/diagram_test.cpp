// The inside view by keyboard and on a projector, and its diagram's drawing,
// on the real window offscreen: Tab through the panels, the arrow keys'
// selection of units and its thick ring, the focus ring, Escape; step labels
// clear of every unit at the sizes the view opens at, column widths that
// stay from step to step, line widths that grow as the network learns, and
// every unit of a 64-unit hidden layer reached by a click.
#include <cstdlib>
#include <vector>

#include <QtGui/QImage>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include "curve_view.h"
#include "focus_ring.h"
#include "inside_view.h"
#include "network_view.h"
#include "window_fixture.h"

namespace {

using brelvik::app::TInsideView;
using brelvik::app::TNetworkView;
using window_test::Click;
using window_test::WindowTest;
using Layer = TNetworkView::Layer;

class DiagramTest : public WindowTest {
protected:
    ~DiagramTest() override
    {
        if (form.insideView() != nullptr) {
            form.insideView()->close();
        }
    }

    TInsideView& Open()
    {
        QTest::keyClick(&form, Qt::Key_I, Qt::ControlModifier);
        TInsideView& view = *form.insideView();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        return view;
    }

    // Lets the layout settle after a resize or a change of page.
    static void Settle(TInsideView& view)
    {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        static_cast<void>(view);
    }

    // The ink of the connections' colours on the diagram: how far each pixel is from grey, summed.
    static int ColouredPixels(TNetworkView& network)
    {
        const QImage image = network.grab().toImage();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                coloured += std::abs(c.red() - c.blue());
            }
        }
        return coloured;
    }
};

TEST_F(DiagramTest, TabFollowsThePanelsArrowsSelectUnitsAndEscapeCloses)
{
    TInsideView& view = Open();
    Click(view.stepButton());
    view.speed().setFocus();
    const std::vector<QWidget*> row = {&view.stepButton(),        &view.tryPatternButton(), &view.startOverButton(),
                                       &view.copyCommandButton(), &view.learningRate(),     &view.hiddenUnits(),
                                       &view.randomState(),       &view.goToStep(),         &view.goToStepButton()};
    for (QWidget* next : row) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The ring follows once the layout has settled.
        Settle(view);
        EXPECT_EQ(next, QApplication::focusWidget()) << next->objectName().toStdString();
        // The ring a projector shows is around the focused widget, a few pixels wide.
        EXPECT_EQ(next, view.focusRing().ringed());
        EXPECT_TRUE(view.focusRing().isVisible());
        const QRect seen = next->visibleRegion().boundingRect();
        EXPECT_TRUE(view.focusRing().geometry().contains(QRect(next->mapTo(&view, seen.topLeft()), seen.size())))
            << next->objectName().toStdString();
    }
    // Narrow (the offscreen screen's room), the pages' tabs, then the step's stages and the diagram.
    auto* pages = view.findChild<QTabWidget*>(QStringLiteral("Pages"));
    ASSERT_TRUE(pages->isVisible());
    while (QApplication::focusWidget() != &view.network()) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_NE(&view.speed(), QApplication::focusWidget()) << "the diagram is not in the Tab order";
    }
    TNetworkView& network = view.network();
    EXPECT_FALSE(network.selected().has_value());
    // The arrows move the selection, not the stage; Page Down still moves the stage.
    QTest::keyClick(&network, Qt::Key_Down);
    EXPECT_EQ((TNetworkView::Unit{Layer::Input, 0}), network.selected());
    for (int n = 0; n < 4; ++n) {
        QTest::keyClick(&network, Qt::Key_Down);
    }
    QTest::keyClick(&network, Qt::Key_Right);
    EXPECT_EQ((TNetworkView::Unit{Layer::Hidden, 4}), network.selected());
    QTest::keyClick(&network, Qt::Key_Right);
    EXPECT_EQ((TNetworkView::Unit{Layer::Output, 4}), network.selected());
    QTest::keyClick(&network, Qt::Key_Up);
    QTest::keyClick(&network, Qt::Key_Left);
    EXPECT_EQ((TNetworkView::Unit{Layer::Hidden, 3}), network.selected());
    EXPECT_EQ(TNetworkView::Stage::Whole, network.stage());
    // The panel gives the selected unit's numbers of the step, after the stage's own lines.
    const QString panel = view.findChild<QLabel*>(QStringLiteral("StepPanel"))->text();
    EXPECT_TRUE(panel.contains(QStringLiteral("Hidden 4: "))) << panel.toStdString();
    EXPECT_FALSE(panel.contains(QStringLiteral("Hidden 3: "))) << panel.toStdString();
    QTest::keyClick(&network, Qt::Key_PageDown);
    EXPECT_EQ(TNetworkView::Stage::Forward, network.stage());

    // The selected unit's thick ring, in the highlight colour, a ring's width outside its circle.
    const QImage image = network.grab().toImage();
    const QPointF centre = network.UnitCentre(Layer::Hidden, 3);
    const double ring = std::max(4.0, network.UnitRadius() / 3.0);
    const QColor highlight = network.palette().highlight().color();
    for (const QPointF direction : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1)}) {
        const QPoint at = (centre + direction * (network.UnitRadius() + ring / 2.0 + 1.0)).toPoint();
        EXPECT_EQ(highlight.rgb(), image.pixelColor(at).rgb()) << at.x() << ", " << at.y();
    }

    QTest::keyClick(&network, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
}

TEST_F(DiagramTest, StepLabelsStayClearOfEveryUnitAndColumnsKeepTheirWidths)
{
    TInsideView& view = Open();
    TNetworkView& network = view.network();
    // The sizes the view opens at on 1280 x 1024 and 1024 x 768, and a late step's small error terms.
    for (const QSize size : {QSize(720, 660), QSize(500, 660), QSize(460, 520)}) {
        view.resize(size);
        Settle(view);
        for (int steps = 0; steps < 3; ++steps) {
            int widths[2] = {-1, -1};
            for (int step = 0; step < 20; ++step) {
                Click(view.stepButton());
                Settle(view);
                if (widths[0] < 0) {
                    widths[0] = network.width();
                    widths[1] = view.curve().width();
                }
                // The columns keep their widths whatever the step's texts.
                EXPECT_EQ(widths[0], network.width()) << size.width();
                EXPECT_EQ(widths[1], view.curve().width()) << size.width();
            }
            for (int stage = 0; stage < TNetworkView::kStages; ++stage) {
                network.SetStage(TNetworkView::Stage(stage));
                const std::vector<QRectF> boxes = network.StepLabelBoxes();
                EXPECT_FALSE(stage < 2 && boxes.empty());
                for (const QRectF& box : boxes) {
                    EXPECT_TRUE(QRectF(network.rect()).contains(box));
                    for (const Layer layer : {Layer::Input, Layer::Hidden, Layer::Output}) {
                        for (int n = 0; n < (layer == Layer::Hidden ? 10 : layer == Layer::Input ? 10 : 11); ++n) {
                            const QPointF c = network.UnitCentre(layer, n);
                            const double dx = std::max({box.left() - c.x(), 0.0, c.x() - box.right()});
                            const double dy = std::max({box.top() - c.y(), 0.0, c.y() - box.bottom()});
                            EXPECT_GT(std::hypot(dx, dy), network.UnitRadius())
                                << size.width() << " stage " << stage << " unit " << int(layer) << "/" << n;
                        }
                    }
                }
            }
            network.SetStage(TNetworkView::Stage::Whole);
            // Further on, the error terms have more digits.
            view.goToStep().setValue(5000 + steps * 20000);
            Click(view.goToStepButton());
        }
    }
}

TEST_F(DiagramTest, LinesGrowAsTheNetworkLearns)
{
    TInsideView& view = Open();
    view.resize(720, 660);
    Settle(view);
    const int untrained = ColouredPixels(view.network());
    view.goToStep().setValue(100000);
    Click(view.goToStepButton());
    // The diagram of the network, not of its last step.
    Click(Box(1));
    Settle(view);
    const int trained = ColouredPixels(view.network());
    EXPECT_GT(trained, 2 * untrained) << untrained << " " << trained;
}

TEST_F(DiagramTest, EveryUnitOfSixtyFourHiddenUnitsIsReachedByAClick)
{
    TInsideView& view = Open();
    view.hiddenUnits().setValue(64);
    Click(view.startOverButton());
    Click(view.stepButton());
    Settle(view);
    TNetworkView& network = view.network();
    for (const Layer layer : {Layer::Input, Layer::Hidden, Layer::Output}) {
        const int units = layer == Layer::Hidden ? 64 : layer == Layer::Input ? 10 : 11;
        for (int n = 0; n < units; ++n) {
            QTest::mouseClick(&network, Qt::LeftButton, {}, network.UnitCentre(layer, n).toPoint());
            EXPECT_EQ((TNetworkView::Unit{layer, n}), network.selected()) << int(layer) << "/" << n;
        }
    }
    // A selected hidden unit's label is drawn, beside the outputs' (and no other hidden unit's).
    QTest::mouseClick(&network, Qt::LeftButton, {}, network.UnitCentre(Layer::Hidden, 40).toPoint());
    EXPECT_EQ(11u + 1u, network.StepLabelBoxes().size());
}

// The learning curve's legend stays whole at every width the view gives the
// curve (its contents scroll below a width of 280, so never under 260): the
// top band's last columns hold none of its ink.
TEST_F(DiagramTest, TheCurvesLegendIsNeverCut)
{
    TInsideView& view = Open();
    auto& curve = const_cast<brelvik::app::TCurveView&>(view.curve());
    const QColor background = curve.palette().window().color();
    for (const int width : {260, 330, 390, 720}) {
        curve.resize(width, 180);
        const QImage image = curve.grab().toImage();
        int inked = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = image.width() - 2; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                inked += std::abs(pixel.lightness() - background.lightness()) > 60 ? 1 : 0;
            }
        }
        EXPECT_EQ(0, inked) << "the legend reaches the right edge at width " << width;
    }
}

}  // namespace
