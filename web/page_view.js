// The page's inside view, beside the window as the desktop's "Inside
// TBrelvik": the step and the run's state, the speed, Step, Start over with
// its three settings, Copy link, the charts (page_charts.js), the network
// diagram (page_network.js) with the selected unit and the stage of a Step,
// and the panel. It handles input and draws; every number and every text
// about the network comes from the module's Demonstration.
"use strict";

var BrelvikView = (function () {
    const SPEEDS = [[0, "Full speed"], [1000, "1000 steps/s"], [100, "100 steps/s"], [10, "10 steps/s"],
        [1, "1 step/s"]];
    const LAST_STAGE = 4;
    const COUNTS = 11;

    function byId(id) {
        return document.getElementById(id);
    }

    // `page` is the window's side (page.js): demo(), running(), takeStep(),
    // startOver(options), setStepsPerSecond(n), stepsPerSecond(), module(),
    // and for page_go_to.js going(), goToStep(…), cancelGoTo(), tryPattern().
    function create(page) {
        const speed = byId("view-speed");
        const stepButton = byId("step-button");
        const startOver = byId("start-over");
        const copyLink = byId("copy-link");
        const tryButton = byId("try-pattern");
        const goButton = byId("go-to-step");
        const rate = byId("learning-rate");
        const hidden = byId("hidden-units");
        const randomState = byId("random-state");
        const message = byId("view-message");
        const linkText = byId("link-text");
        const curve = byId("curve");
        const counts = byId("counts");
        const units = byId("units");
        const network = byId("network");
        const panel = byId("panel");
        const hoverText = byId("hover-text");
        const stageText = byId("stage");
        const stageBack = byId("stage-back");
        const stageNext = byId("stage-next");
        const state = {selected: null, hovered: null, stage: 0, diagram: null};
        let runClock = null;
        let lastRunRate = -1;

        SPEEDS.forEach(function (entry) {
            const option = document.createElement("option");
            option.value = String(entry[0]);
            option.textContent = entry[1];
            speed.appendChild(option);
        });

        function say(text) {
            message.textContent = text;
            message.hidden = text === "";
        }

        function showSettings() {
            const demo = page.demo();
            rate.value = demo.rateText();
            hidden.value = String(demo.hidden());
            randomState.value = String(demo.randomState());
            byId("go-step").value = String(demo.stepsDone());
            speed.value = String(page.stepsPerSecond());
        }

        function stepsPerSecondText(value) {
            const rounded = Math.round(value);
            return rounded === 1 ? "1 step/s" : rounded + " steps/s";
        }

        function showRunState() {
            const demo = page.demo();
            const running = page.running();
            byId("view-step").textContent = "Step " + demo.stepsDone();
            byId("running").textContent = running ? "Training run going on" : "No training run";
            const rateLine = byId("run-rate");
            if (running && runClock !== null) {
                const seconds = (performance.now() - runClock.time) / 1000;
                rateLine.textContent = seconds > 0 ?
                    stepsPerSecondText((demo.stepsDone() - runClock.steps) / seconds) + " in this run" : "";
            } else if (lastRunRate >= 0) {
                rateLine.textContent = stepsPerSecondText(lastRunRate) + " in the last run";
            } else {
                rateLine.textContent = demo.stepsDone() > 0 ? "No run timed yet" : "No run yet";
            }
            const going = page.going();
            stepButton.disabled = running || going;
            tryButton.disabled = running || going;
            startOver.disabled = running || going;
            goButton.disabled = running || going;
            copyLink.disabled = going;
        }

        function selectedArguments() {
            return state.selected === null ? [-1, -1] : [state.selected.layer, state.selected.index];
        }

        function showPanel() {
            const demo = page.demo();
            const step = state.diagram !== null && state.diagram.step;
            stageBack.disabled = !step || state.stage === 0;
            stageNext.disabled = !step || state.stage === LAST_STAGE;
            stageText.textContent = demo.stageTitle(step ? state.stage : -1);
            const selected = selectedArguments();
            const text = demo.panel(selected[0], selected[1], step ? state.stage : 0);
            if (text !== panel.textContent) {
                panel.textContent = text;
                // Each stage, unit and Step is read from its top.
                panel.scrollTop = 0;
            }
        }

        function drawDiagram() {
            const demo = page.demo();
            BrelvikNetwork.draw(network, state.diagram, state, function (layer, index, stage) {
                return demo.stepLabel(layer, index, stage);
            });
        }

        // The network the diagram shows (the last recall, or a Step), with its caption.
        function showNetwork() {
            const demo = page.demo();
            state.diagram = demo.diagram();
            if (state.selected !== null &&
                state.selected.index >= [state.diagram.inputs, state.diagram.hidden,
                    state.diagram.outputs][state.selected.layer].length) {
                state.selected = null;
            }
            network.setAttribute("aria-label", state.diagram.step ? "One training step on the network"
                : "Network for the pattern on the input boxes");
            byId("diagram-caption").textContent = demo.diagramCaption();
            drawDiagram();
            showPanel();
        }

        // Scores the network and shows the figures, the curve, the counts and the units.
        function refresh() {
            const demo = page.demo();
            demo.refresh();
            const figures = demo.figuresLine();
            byId("view-figures").textContent = figures;
            BrelvikCharts.drawCurve(curve, demo);
            BrelvikCharts.drawCounts(counts, demo.countScores(), demo.curveAxes(1).shownColour);
            BrelvikCharts.drawUnits(units, demo.hiddenMeans(), COUNTS);
            const last = demo.curvePoints().length / 4 - 1;
            curve.setAttribute("aria-description", demo.pointText(last));
            counts.setAttribute("aria-description", countsDescription(demo.countScores()));
            showRunState();
        }

        function countsDescription(scores) {
            const parts = [];
            for (let c = 0; c < scores.length / 3; ++c) {
                parts.push("count " + c + ": " + scores[3 * c + 1] + " of " + scores[3 * c]);
            }
            return "Patterns shown correctly, " + parts.join(", ") + ".";
        }

        function moveStage(by) {
            if (state.diagram === null || !state.diagram.step) {
                return;
            }
            state.stage = Math.min(LAST_STAGE, Math.max(0, state.stage + by));
            drawDiagram();
            showPanel();
        }

        function select(unit) {
            state.selected = unit;
            drawDiagram();
            showPanel();
        }

        // Up and Down on the diagram move the selection through the units, input 1 to output 10.
        function moveSelection(by) {
            const sizes = [state.diagram.inputs.length, state.diagram.hidden.length, state.diagram.outputs.length];
            const all = sizes[0] + sizes[1] + sizes[2];
            let at = state.selected === null ? (by > 0 ? -1 : all) :
                state.selected.index + (state.selected.layer > 0 ? sizes[0] : 0) +
                (state.selected.layer > 1 ? sizes[1] : 0);
            at = Math.min(all - 1, Math.max(0, at + by));
            const layer = at < sizes[0] ? 0 : at < sizes[0] + sizes[1] ? 1 : 2;
            select({layer: layer, index: at - (layer > 0 ? sizes[0] : 0) - (layer > 1 ? sizes[1] : 0)});
            hoverText.textContent = page.demo().unitText(state.selected.layer, state.selected.index, true);
        }

        function pointIn(canvas, event) {
            const box = canvas.getBoundingClientRect();
            return {x: event.clientX - box.left, y: event.clientY - box.top};
        }

        // Hovering, or a tap, tells what is under the pointer (exact values from the module).
        function hoverTextAt(canvas, point, touch) {
            const demo = page.demo();
            if (canvas === network) {
                const unit = BrelvikNetwork.unitAt(network, state.diagram, point, touch ? 6 : 0);
                if (unit !== null) {
                    return demo.unitText(unit.layer, unit.index, true);
                }
                const connection = BrelvikNetwork.connectionAt(network, state.diagram, point, touch ? 8 : 4);
                return connection === null ? "" :
                    demo.connectionText(connection.from, connection.sender, connection.receiver);
            }
            if (canvas === curve) {
                const n = BrelvikCharts.curvePointAt(curve, demo, point.x, point.y);
                return n < 0 ? "" : demo.pointText(n);
            }
            if (canvas === counts) {
                const scores = demo.countScores();
                const c = BrelvikCharts.countAt(counts, scores, point.x, point.y);
                return c < 0 ? "" : "Count " + c + ": " + scores[3 * c] + (scores[3 * c] === 1 ? " pattern, " :
                    " patterns, ") + scores[3 * c + 1] + " shown correctly, " + scores[3 * c + 2] +
                    " with the largest output correct";
            }
            const j = BrelvikCharts.unitAt(units, demo.hiddenMeans(), COUNTS, point.x, point.y);
            return j < 0 ? "" : demo.unitMeansText(j);
        }

        [curve, counts, units, network].forEach(function (canvas) {
            canvas.addEventListener("pointermove", function (event) {
                const point = pointIn(canvas, event);
                const text = hoverTextAt(canvas, point, event.pointerType === "touch");
                canvas.title = text;
                if (text !== "") {
                    hoverText.textContent = text;
                }
                if (canvas === network) {
                    const unit = BrelvikNetwork.unitAt(network, state.diagram, point, 0);
                    const changed = JSON.stringify(unit) !== JSON.stringify(state.hovered);
                    state.hovered = unit;
                    if (changed && state.diagram.step && state.diagram.hidden.length > 16) {
                        drawDiagram();
                    }
                }
            });
        });
        network.addEventListener("pointerdown", function (event) {
            const point = pointIn(network, event);
            const touch = event.pointerType === "touch";
            hoverText.textContent = hoverTextAt(network, point, touch);
            const unit = BrelvikNetwork.unitAt(network, state.diagram, point, touch ? 6 : 0);
            const same = unit !== null && state.selected !== null && unit.layer === state.selected.layer &&
                unit.index === state.selected.index;
            select(same ? null : unit);
        });
        network.addEventListener("keydown", function (event) {
            if (event.key === "ArrowDown" || event.key === "ArrowUp") {
                event.preventDefault();
                moveSelection(event.key === "ArrowDown" ? 1 : -1);
            } else if (event.key === "Escape") {
                select(null);
            }
        });

        speed.addEventListener("change", function () {
            page.setStepsPerSecond(Number(speed.value));
        });
        stepButton.addEventListener("click", function () {
            page.takeStep();
        });
        // Reads the three settings' fields into `options`; returns the first one's problem, or "".
        function readSettings(options) {
            const problems = [["rate", rate.value.trim()], ["hidden", hidden.value.trim()],
                ["random-state", randomState.value.trim()]].map(function (entry) {
                return options.read(entry[0], entry[1]);
            }).filter(function (text) {
                return text !== "";
            });
            return problems.length > 0 ? problems[0] : "";
        }

        startOver.addEventListener("click", function () {
            const module = page.module();
            const options = new module.PageOptions();
            const problem = readSettings(options);
            if (problem !== "") {
                say("Start over: " + problem);
                options.delete();
                return;
            }
            say("");
            page.startOver(options);
            options.delete();
        });
        copyLink.addEventListener("click", function () {
            const link = location.href.split(/[?#]/)[0] + linkQuery();
            linkText.textContent = link;
            linkText.hidden = false;
            const done = function () {
                copyLink.textContent = "Copied";
                setTimeout(function () {
                    copyLink.textContent = "Copy link";
                }, 1500);
            };
            if (navigator.clipboard && navigator.clipboard.writeText) {
                navigator.clipboard.writeText(link).then(done, function () {
                    copyLink.textContent = "Link below";
                });
            } else {
                copyLink.textContent = "Link below";
            }
        });
        stageBack.addEventListener("click", function () {
            moveStage(-1);
        });
        stageNext.addEventListener("click", function () {
            moveStage(+1);
        });

        // The query of the link for what the page shows.
        function linkQuery() {
            const selected = selectedArguments();
            return page.demo().query(page.stepsPerSecond(), selected[0], selected[1], state.stage);
        }

        // Keys as on the desktop: F10 a step; Right or Page Down the next stage, Left or Page Up the one before
        // (not while a field, a list or the diagram's own keys take them).
        document.addEventListener("keydown", function (event) {
            if (event.key === "F10") {
                event.preventDefault();
                if (!page.running()) {
                    page.takeStep();
                }
                return;
            }
            const target = event.target;
            const typing = target instanceof HTMLInputElement && target.type !== "checkbox" ||
                target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement;
            if (typing || event.altKey || event.ctrlKey || event.metaKey) {
                return;
            }
            const by = {ArrowRight: 1, PageDown: 1, ArrowLeft: -1, PageUp: -1}[event.key];
            if (by !== undefined && state.diagram !== null && state.diagram.step) {
                event.preventDefault();
                moveStage(by);
            }
        });
        window.addEventListener("resize", function () {
            refresh();
            drawDiagram();
        });

        return {
            // The page is ready, or a new network has been made: the settings into the fields.
            opened: function (unit, stage) {
                state.selected = unit;
                state.stage = stage < 0 ? 0 : stage;
                lastRunRate = -1;
                showSettings();
                showNetwork();
                refresh();
            },
            refresh: refresh,
            showNetwork: showNetwork,
            runStarted: function () {
                runClock = {time: performance.now(), steps: page.demo().stepsDone()};
                showRunState();
            },
            runStopped: function () {
                const seconds = (performance.now() - runClock.time) / 1000;
                lastRunRate = seconds > 0 ? (page.demo().stepsDone() - runClock.steps) / seconds : 0;
                runClock = null;
                refresh();
            },
            stepTaken: function () {
                showNetwork();
                refresh();
            },
            linkQuery: linkQuery,
            readSettings: readSettings,
            say: say,
            showRunState: showRunState,
            selected: function () {
                return state.selected;
            },
            enable: function () {
                showRunState();
            }
        };
    }

    return {create: create};
})();
