// The inside view's network diagram on a canvas, drawn as the desktop's
// (app/network_view.cpp): input, hidden and output units in three columns,
// each shaded by its activation (white 0, black 1), every connection blue
// for a positive weight and red for a negative one, wider for a larger one.
// In a Step the units carry their error terms (the module's labels), and a
// stage highlights the units it forms and draws the connections it uses; a
// selected unit's connections stand out. Finds the unit or connection under
// the pointer; what it says of it comes from the module.
"use strict";

var BrelvikNetwork = (function () {
    // The columns' centres as shares of the canvas's width.
    const COLUMNS = [0.16, 0.5, 0.84];
    const POSITIVE = [0x1f, 0x77, 0xb4];
    const NEGATIVE = [0xd6, 0x27, 0x28];
    const STAGED = "#ff7f0e";
    const FADED = 40 / 255;
    const LINE = 14;
    // Up to this many hidden units every one is labelled with its error term.
    const ALL_LABELS = 16;
    const NAMES = ["Input", "Hidden", "Output"];

    // Stages as the module numbers them: 0 the whole step, 1 forward pass,
    // 2 output error terms, 3 hidden error terms, 4 changes.
    const FORWARD = 1;
    const OUTPUT_ERRORS = 2;
    const HIDDEN_ERRORS = 3;
    const CHANGES = 4;

    function layers(diagram) {
        return [diagram.inputs, diagram.hidden, diagram.outputs];
    }

    function geometry(canvas, diagram) {
        const width = canvas.clientWidth;
        const height = canvas.clientHeight;
        const sizes = layers(diagram).map(function (values) {
            return values.length;
        });
        const most = Math.max(1, Math.max.apply(null, sizes));
        const radius = Math.min(Math.max(3, Math.min((height - LINE * 2) / most * 0.36, width * 0.045)), 14);
        return {
            radius: radius,
            centre: function (layer, index) {
                const top = LINE * 1.5;
                const spacing = (height - top - LINE * 0.5) / Math.max(1, sizes[layer]);
                return {x: width * COLUMNS[layer], y: top + spacing * (index + 0.5)};
            }
        };
    }

    function width(value, largest) {
        return 0.4 + 3.6 * (largest > 0 ? Math.abs(value) / largest : 0);
    }

    function largestOf(arrays) {
        let largest = 0;
        arrays.forEach(function (values) {
            values.forEach(function (value) {
                largest = Math.max(largest, Math.abs(value));
            });
        });
        return largest;
    }

    // Visits every connection: from layer 0 (input to hidden) or 1 (hidden to output).
    function forEachConnection(diagram, visit) {
        const hidden = diagram.hidden.length;
        const outputs = diagram.outputs.length;
        for (let i = 0; i < diagram.inputs.length; ++i) {
            for (let j = 0; j < hidden; ++j) {
                visit(0, i, j, i * hidden + j);
            }
        }
        for (let j = 0; j < hidden; ++j) {
            for (let k = 0; k < outputs; ++k) {
                visit(1, j, k, j * outputs + k);
            }
        }
    }

    function weights(diagram, from, changes) {
        if (changes) {
            return from === 0 ? diagram.inputHiddenChanges : diagram.hiddenOutputChanges;
        }
        return from === 0 ? diagram.inputHidden : diagram.hiddenOutput;
    }

    function touches(from, sender, receiver, unit) {
        return unit !== null && ((unit.layer === from && unit.index === sender) ||
            (unit.layer === from + 1 && unit.index === receiver));
    }

    function drawConnections(context, diagram, shape, view) {
        const changes = view.stage === CHANGES;
        const largest = changes ? largestOf([diagram.inputHiddenChanges, diagram.hiddenOutputChanges])
            : largestOf([diagram.inputHidden, diagram.hiddenOutput]);
        forEachConnection(diagram, function (from, sender, receiver, at) {
            const value = weights(diagram, from, changes)[at];
            const faded = (view.selected !== null && !touches(from, sender, receiver, view.selected)) ||
                view.stage === OUTPUT_ERRORS || (view.stage === HIDDEN_ERRORS && from === 0);
            const colour = value < 0 ? NEGATIVE : POSITIVE;
            context.strokeStyle = "rgba(" + colour.join(",") + "," + (faded ? FADED : 1) + ")";
            context.lineWidth = width(value, largest);
            const a = shape.centre(from, sender);
            const b = shape.centre(from + 1, receiver);
            context.beginPath();
            context.moveTo(a.x, a.y);
            context.lineTo(b.x, b.y);
            context.stroke();
        });
    }

    // The units a stage forms stand out in orange.
    function formed(stage, layer) {
        return (stage === FORWARD && layer !== 0) || (stage === OUTPUT_ERRORS && layer === 2) ||
            (stage === HIDDEN_ERRORS && layer === 1);
    }

    function drawUnits(context, diagram, shape, view, labels) {
        layers(diagram).forEach(function (activations, layer) {
            activations.forEach(function (activation, n) {
                const shade = Math.round(255 * (1 - Math.min(1, Math.max(0, activation))));
                const centre = shape.centre(layer, n);
                const selected = view.selected !== null && view.selected.layer === layer && view.selected.index === n;
                const staged = formed(view.stage, layer);
                context.fillStyle = "rgb(" + shade + "," + shade + "," + shade + ")";
                context.strokeStyle = staged ? STAGED : "#000";
                context.lineWidth = selected || staged ? 3 : 1;
                context.beginPath();
                context.arc(centre.x, centre.y, shape.radius, 0, 2 * Math.PI);
                context.fill();
                context.stroke();
                context.fillStyle = "#000";
                if (layer === 0) {
                    context.textAlign = "right";
                    context.fillText(String(n + 1), centre.x - shape.radius - 4, centre.y);
                } else if (layer === 2) {
                    context.textAlign = "left";
                    context.fillText(String(n), centre.x + shape.radius + 4, centre.y);
                }
                const label = labels(layer, n);
                if (label !== "") {
                    drawLabel(context, label, centre, shape.radius);
                }
            });
        });
    }

    // Left of the unit, the side of the connections that its error term changed.
    function drawLabel(context, text, centre, radius) {
        const textWidth = context.measureText(text).width + 2;
        const left = centre.x - radius - 2 - textWidth;
        context.fillStyle = "rgba(255,255,255,0.78)";
        context.fillRect(left, centre.y - LINE / 2, textWidth, LINE);
        context.fillStyle = "#000";
        context.textAlign = "center";
        context.fillText(text, left + textWidth / 2, centre.y);
    }

    // Draws `diagram` (the module's diagram()) with `view` = {stage, selected,
    // hovered}; `label(layer, index)` gives the text beside a unit of a Step.
    function draw(canvas, diagram, view, label) {
        const {context, width: canvasWidth} = BrelvikCharts.prepare(canvas);
        const shape = geometry(canvas, diagram);
        context.fillStyle = "#000";
        context.textAlign = "center";
        NAMES.forEach(function (name, layer) {
            context.fillText(name, canvasWidth * COLUMNS[layer], LINE / 2);
        });
        const stage = diagram.step ? view.stage : 0;
        const shown = {stage: stage, selected: view.selected};
        drawConnections(context, diagram, shape, shown);
        const labelled = function (layer, n) {
            if (!diagram.step || layer === 0 || stage === CHANGES || (stage === OUTPUT_ERRORS && layer !== 2) ||
                (stage === HIDDEN_ERRORS && layer !== 1)) {
                return "";
            }
            const own = (view.selected !== null && view.selected.layer === layer && view.selected.index === n) ||
                (view.hovered !== null && view.hovered.layer === layer && view.hovered.index === n);
            return layer === 2 || diagram.hidden.length <= ALL_LABELS || own ? label(layer, n, stage) : "";
        };
        drawUnits(context, diagram, shape, shown, labelled);
    }

    function distanceToSegment(p, a, b) {
        const abx = b.x - a.x;
        const aby = b.y - a.y;
        const length = abx * abx + aby * aby;
        const t = length > 0 ? Math.min(1, Math.max(0, ((p.x - a.x) * abx + (p.y - a.y) * aby) / length)) : 0;
        return Math.hypot(p.x - (a.x + t * abx), p.y - (a.y + t * aby));
    }

    // The unit at `point` ({layer, index}), or null.
    function unitAt(canvas, diagram, point, reach) {
        const shape = geometry(canvas, diagram);
        let found = null;
        layers(diagram).forEach(function (values, layer) {
            for (let n = 0; n < values.length; ++n) {
                const centre = shape.centre(layer, n);
                if (Math.hypot(point.x - centre.x, point.y - centre.y) <= shape.radius + (reach || 0)) {
                    found = {layer: layer, index: n};
                }
            }
        });
        return found;
    }

    // The connection nearest `point` within reach ({from, sender, receiver}), or null.
    function connectionAt(canvas, diagram, point, reach) {
        const shape = geometry(canvas, diagram);
        const largest = largestOf([diagram.inputHidden, diagram.hiddenOutput]);
        let nearest = null;
        let distance = 0;
        forEachConnection(diagram, function (from, sender, receiver, at) {
            const d = distanceToSegment(point, shape.centre(from, sender), shape.centre(from + 1, receiver));
            const within = Math.max(reach || 4, width(weights(diagram, from, false)[at], largest) / 2 + 2);
            if (d <= within && (nearest === null || d < distance)) {
                nearest = {from: from, sender: sender, receiver: receiver};
                distance = d;
            }
        });
        return nearest;
    }

    return {draw: draw, unitAt: unitAt, connectionAt: connectionAt, names: NAMES};
})();
