// The inside view's charts on canvases, drawn as the desktop's inside view
// draws them (app/curve_view.cpp, count_view.cpp, unit_view.cpp): the
// learning curve (shown correctly and largest correct on the left axis, the
// mean squared error on a logarithmic right axis, against the step), the
// patterns shown correctly per count, and each hidden unit's mean activation
// per count. Only drawing and finding what the pointer is over: every number
// comes from the module (curvePoints, curveAxes, countScores, hiddenMeans).
"use strict";

var BrelvikCharts = (function () {
    // Room for the axes' labels around the curve, in pixels.
    const MARGIN = {left: 48, right: 56, top: 24, bottom: 34};
    // How far from a point, in pixels, the pointer still hovers over it.
    const HOVER_REACH = 6;
    const FONT = "11px 'DejaVu Sans', Arial, sans-serif";
    const BOLD = "bold 11px 'DejaVu Sans', Arial, sans-serif";
    const LINE = 14;
    const TEXT = "#000";
    const GRID = "#c8c8c8";
    const BAR = "#1f77b4";
    const EMPTY_BAR = "#dcdcdc";

    // The canvas sized to its box at the screen's pixel density; the context
    // drawing in the box's pixels.
    function prepare(canvas) {
        const ratio = window.devicePixelRatio || 1;
        const width = canvas.clientWidth;
        const height = canvas.clientHeight;
        if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
            canvas.width = Math.round(width * ratio);
            canvas.height = Math.round(height * ratio);
        }
        const context = canvas.getContext("2d");
        context.setTransform(ratio, 0, 0, ratio, 0, 0);
        context.clearRect(0, 0, width, height);
        context.font = FONT;
        context.textBaseline = "middle";
        return {context: context, width: width, height: height};
    }

    function plotOf(width, height) {
        return {left: MARGIN.left, top: MARGIN.top, right: width - MARGIN.right, bottom: height - MARGIN.bottom,
            width: width - MARGIN.left - MARGIN.right, height: height - MARGIN.top - MARGIN.bottom};
    }

    // The scales of a curve: steps across, patterns and the error's decades up.
    function scales(plot, axes) {
        return {
            x: function (step) {
                return plot.left + plot.width * step / axes.span;
            },
            y: function (value, top) {
                return plot.bottom - plot.height * value / top;
            },
            yError: function (mse) {
                const decade = mse > 0 ? Math.max(Math.log10(mse), axes.lowDecade) : axes.lowDecade;
                return this.y(decade - axes.lowDecade, axes.highDecade - axes.lowDecade);
            }
        };
    }

    // The step axis's ticks: as many labels as fit side by side with a gap, at most five intervals.
    function tickIntervals(context, plot, span) {
        const labelWidth = context.measureText(String(span)).width + context.measureText("0").width * 3;
        return Math.min(5, Math.max(1, Math.floor(plot.width / labelWidth)));
    }

    function drawAxes(context, plot, axes, scale, height) {
        context.strokeStyle = GRID;
        context.lineWidth = 1;
        for (let quarter = 1; quarter <= 4; ++quarter) {
            line(context, plot.left, scale.y(quarter, 4), plot.right, scale.y(quarter, 4));
        }
        context.strokeStyle = TEXT;
        line(context, plot.left, plot.bottom, plot.right, plot.bottom);
        line(context, plot.left, plot.bottom, plot.left, plot.top);
        line(context, plot.right, plot.bottom, plot.right, plot.top);
        context.fillStyle = TEXT;
        context.textAlign = "right";
        for (let quarter = 0; quarter <= 4; ++quarter) {
            context.fillText(String(axes.patterns * quarter / 4), plot.left - 6, scale.y(quarter, 4));
        }
        context.textAlign = "center";
        for (let step = 0; step <= axes.span * (1 + 1e-12); step += axes.tick) {
            line(context, scale.x(step), plot.bottom, scale.x(step), plot.bottom + 4);
            context.fillText(String(step), scale.x(step), plot.bottom + 4 + LINE / 2);
        }
        context.fillText("training steps", plot.left + plot.width / 2, height - LINE / 2 - 2);
        context.strokeStyle = context.fillStyle = axes.mseColour;
        context.textAlign = "left";
        axes.decadeLabels.forEach(function (label, n) {
            const at = scale.yError(Math.pow(10, axes.lowDecade + n));
            line(context, plot.right, at, plot.right + 4, at);
            context.fillText(label, plot.right + 6, at);
        });
    }

    function drawLegend(context, plot, axes) {
        let x = plot.left;
        const middle = MARGIN.top / 2;
        [[axes.shownColour, "shown correctly"], [axes.largestColour, "largest correct"],
            [axes.mseColour, "mse (right, log)"]].forEach(function (entry) {
            context.strokeStyle = entry[0];
            context.lineWidth = 2;
            line(context, x, middle, x + 16, middle);
            context.fillStyle = TEXT;
            context.textAlign = "left";
            context.fillText(entry[1], x + 20, middle);
            x += 28 + context.measureText(entry[1]).width;
        });
        context.lineWidth = 1;
    }

    // One point per pixel column at most: the last point that falls into each.
    function drawCurves(context, points, axes, scale) {
        const columns = [];
        const count = points.length / 4;
        for (let n = 0; n < count; ++n) {
            const px = scale.x(points[4 * n]);
            if (n + 1 < count && Math.round(scale.x(points[4 * n + 4])) === Math.round(px)) {
                continue;
            }
            columns.push([px, scale.y(points[4 * n + 1], axes.patterns), scale.y(points[4 * n + 2], axes.patterns),
                scale.yError(points[4 * n + 3])]);
        }
        [[3, axes.mseColour], [2, axes.largestColour], [1, axes.shownColour]].forEach(function (series) {
            context.strokeStyle = context.fillStyle = series[1];
            if (columns.length === 1) {
                context.beginPath();
                context.arc(columns[0][0], columns[0][series[0]], 2.5, 0, 2 * Math.PI);
                context.fill();
                return;
            }
            context.beginPath();
            columns.forEach(function (column, n) {
                if (n === 0) {
                    context.moveTo(column[0], column[series[0]]);
                } else {
                    context.lineTo(column[0], column[series[0]]);
                }
            });
            context.stroke();
        });
    }

    function line(context, x1, y1, x2, y2) {
        context.beginPath();
        context.moveTo(x1, y1);
        context.lineTo(x2, y2);
        context.stroke();
    }

    // The learning curve of `demo` on `canvas`.
    function drawCurve(canvas, demo) {
        const {context, width, height} = prepare(canvas);
        const plot = plotOf(width, height);
        if (plot.width < 10 || plot.height < 10) {
            return;
        }
        let axes = demo.curveAxes(5);
        axes = demo.curveAxes(tickIntervals(context, plot, axes.span));
        const scale = scales(plot, axes);
        drawAxes(context, plot, axes, scale, height);
        drawLegend(context, plot, axes);
        drawCurves(context, demo.curvePoints(), axes, scale);
    }

    // The curve's point nearest the pointer at x (in the canvas's pixels), or -1.
    function curvePointAt(canvas, demo, x, y) {
        const plot = plotOf(canvas.clientWidth, canvas.clientHeight);
        const points = demo.curvePoints();
        const count = points.length / 4;
        if (count === 0 || x < plot.left - HOVER_REACH || x > plot.right + HOVER_REACH || y < plot.top ||
            y > plot.bottom) {
            return -1;
        }
        const span = demo.curveAxes(5).span;
        const step = (x - plot.left) / plot.width * span;
        let nearest = 0;
        for (let n = 1; n < count; ++n) {
            if (Math.abs(points[4 * n] - step) < Math.abs(points[4 * nearest] - step)) {
                nearest = n;
            }
        }
        return Math.abs(points[4 * nearest] - step) / span * plot.width <= HOVER_REACH ? nearest : -1;
    }

    // A column per count: the bar, then the count, the patterns shown correctly and "of" the count's patterns.
    function drawCounts(canvas, scores, colour) {
        const {context, width, height} = prepare(canvas);
        context.fillStyle = TEXT;
        context.textAlign = "left";
        context.fillText("Shown correctly per count", 0, LINE / 2);
        const counts = scores.length / 3;
        const column = width / counts;
        const barTop = LINE + 4;
        const barBottom = height - 3 * LINE - 4;
        if (barBottom - barTop < 4) {
            return;
        }
        context.textAlign = "center";
        for (let count = 0; count < counts; ++count) {
            const patterns = scores[3 * count];
            const shown = scores[3 * count + 1];
            const left = column * count;
            const bar = {x: left + column * 0.2, y: barTop, w: column * 0.6, h: barBottom - barTop};
            context.fillStyle = EMPTY_BAR;
            context.fillRect(bar.x, bar.y, bar.w, bar.h);
            const share = patterns > 0 ? shown / patterns : 0;
            context.fillStyle = colour;
            context.fillRect(bar.x, bar.y + bar.h * (1 - share), bar.w, bar.h * share);
            context.strokeStyle = TEXT;
            context.strokeRect(bar.x, bar.y, bar.w, bar.h);
            context.fillStyle = TEXT;
            context.font = BOLD;
            context.fillText(String(count), left + column / 2, barBottom + 2 + LINE / 2);
            context.font = FONT;
            context.fillText(String(shown), left + column / 2, barBottom + 2 + 1.5 * LINE);
            context.fillText("/" + patterns, left + column / 2, barBottom + 2 + 2.5 * LINE);
        }
    }

    // The count whose column is at x, or -1.
    function countAt(canvas, scores, x, y) {
        const counts = scores.length / 3;
        const count = Math.floor(x * counts / canvas.clientWidth);
        return y < LINE || count < 0 || count >= counts ? -1 : count;
    }

    // Cells about twice as wide as high, filling the canvas.
    function unitCells(width, height, units) {
        const aspect = width / Math.max(1, height);
        const columns = Math.min(units, Math.max(1, Math.ceil(Math.sqrt(units * aspect / 2))));
        const rows = Math.ceil(Math.max(1, units) / columns);
        return {columns: columns, w: width / columns, h: height / rows};
    }

    // Each hidden unit's mean activation per count, `counts` bars from 0 to 1.
    function drawUnits(canvas, means, counts) {
        const {context, width, height} = prepare(canvas);
        const units = means.length / counts;
        const cells = unitCells(width, height, units);
        for (let j = 0; j < units; ++j) {
            const cell = {x: cells.w * (j % cells.columns) + 2, y: cells.h * Math.floor(j / cells.columns) + 2,
                w: cells.w - 4, h: cells.h - 4};
            const named = cell.h > LINE * 2;
            const plot = named ? {x: cell.x, y: cell.y + LINE, w: cell.w, h: cell.h - LINE} : cell;
            context.strokeStyle = GRID;
            context.strokeRect(plot.x, plot.y, plot.w, plot.h);
            if (named) {
                context.fillStyle = TEXT;
                context.textAlign = "left";
                context.fillText("H" + (j + 1), cell.x, cell.y + LINE / 2);
            }
            const bar = plot.w / counts;
            context.fillStyle = BAR;
            for (let c = 0; c < counts; ++c) {
                const h = plot.h * Math.min(1, Math.max(0, means[j * counts + c]));
                context.fillRect(plot.x + bar * c + 0.5, plot.y + plot.h - h, Math.max(1, bar - 1), h);
            }
        }
    }

    // The hidden unit whose picture is at x, y, or -1.
    function unitAt(canvas, means, counts, x, y) {
        const units = means.length / counts;
        const cells = unitCells(canvas.clientWidth, canvas.clientHeight, units);
        const j = Math.floor(y / cells.h) * cells.columns + Math.floor(x / cells.w);
        return x >= 0 && y >= 0 && Math.floor(x / cells.w) < cells.columns && j < units ? j : -1;
    }

    return {drawCurve: drawCurve, curvePointAt: curvePointAt, drawCounts: drawCounts, countAt: countAt,
        drawUnits: drawUnits, unitAt: unitAt, prepare: prepare};
})();
