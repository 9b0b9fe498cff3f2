// The page's inside view, beside the window as the desktop's "Inside
// TBrelvik": the step and the run's state, the speed, Step, Start over with
// its three settings, Copy link, the charts (page_charts.js), the network
// diagram (page_network.js) with the selected unit and the stage of a Step,
// and the panel. It handles input and draws; every number and every text
// about the network comes from the module's Demonstration. create makes the
// view in phases, each its own function: the controls found, what shows
// them (the lines and charts, the diagram and panel), and their events wired;
// they share the view's state in one object.
"use strict";

var BrelvikView = (function () {
    const SPEEDS = [[0, "Full speed"], [1000, "1000 steps/s"], [100, "100 steps/s"], [10, "10 steps/s"],
        [1, "1 step/s"]];
    const LAST_STAGE = 4;
    const COUNTS = 11;

    function byId(id) {
        return document.getElementById(id);
    }

    // The view's controls and canvases, the speed list filled in.
    function findControls() {
        const ids = {speed: "view-speed", stepButton: "step-button", startOver: "start-over", copyLink: "copy-link",
            tryButton: "try-pattern", goButton: "go-to-step", rate: "learning-rate", hidden: "hidden-units",
            randomState: "random-state", message: "view-message", linkText: "link-text", curve: "curve",
            counts: "counts", units: "units", network: "network", panel: "panel", hoverText: "hover-text",
            stageText: "stage", stageBack: "stage-back", stageNext: "stage-next"};
        const controls = {};
        Object.keys(ids).forEach(function (name) {
            controls[name] = byId(ids[name]);
        });
        SPEEDS.forEach(function (entry) {
            const option = document.createElement("option");
            option.value = String(entry[0]);
            option.textContent = entry[1];
            controls.speed.appendChild(option);
        });
        return controls;
    }

    function stepsPerSecondText(value) {
        const rounded = Math.round(value);
        return rounded === 1 ? "1 step/s" : rounded + " steps/s";
    }

    function countsDescription(scores) {
        const parts = [];
        for (let c = 0; c < scores.length / 3; ++c) {
            parts.push("count " + c + ": " + scores[3 * c + 1] + " of " + scores[3 * c]);
        }
        return "Patterns shown correctly, " + parts.join(", ") + ".";
    }

    function selectedArguments(state) {
        return state.selected === null ? [-1, -1] : [state.selected.layer, state.selected.index];
    }

    // The view's lines and charts: the message, the settings, the run's state, the figures and the charts.
    function lines(page, c, state) {
        function say(text) {
            c.message.textContent = text;
            c.message.hidden = text === "";
        }

        function showSettings() {
            const demo = page.demo();
            c.rate.value = demo.rateText();
            c.hidden.value = String(demo.hidden());
            c.randomState.value = String(demo.randomState());
            byId("go-step").value = String(demo.stepsDone());
            c.speed.value = String(page.stepsPerSecond());
        }

        function showRunState() {
            const demo = page.demo();
            const running = page.running();
            byId("view-step").textContent = "Step " + demo.stepsDone();
            byId("running").textContent = running ? "Training run going on" : "No training run";
            const rateLine = byId("run-rate");
            if (running && state.runClock !== null) {
                const seconds = (performance.now() - state.runClock.time) / 1000;
                rateLine.textContent = seconds > 0 ?
                    stepsPerSecondText((demo.stepsDone() - state.runClock.steps) / seconds) + " in this run" : "";
            } else if (state.lastRunRate >= 0) {
                rateLine.textContent = stepsPerSecondText(state.lastRunRate) + " in the last run";
            } else {
                rateLine.textContent = demo.stepsDone() > 0 ? "No run timed yet" : "No run yet";
            }
            const going = page.going();
            c.stepButton.disabled = running || going;
            c.tryButton.disabled = running || going;
            c.startOver.disabled = running || going;
            c.goButton.disabled = running || going;
            c.copyLink.disabled = going;
        }

        // Scores the network and shows the figures, the curve, the counts and the units.
        function refresh() {
            const demo = page.demo();
            demo.refresh();
            const figures = demo.figuresLine();
            byId("view-figures").textContent = figures;
            BrelvikCharts.drawCurve(c.curve, demo);
            BrelvikCharts.drawCounts(c.counts, demo.countScores(), demo.curveAxes(1).shownColour);
            BrelvikCharts.drawUnits(c.units, demo.hiddenMeans(), COUNTS);
            const last = demo.curvePoints().length / 4 - 1;
            c.curve.setAttribute("aria-description", demo.pointText(last));
            c.counts.setAttribute("aria-description", countsDescription(demo.countScores()));
            showRunState();
        }

        // Reads the three settings' fields into `options`; returns the first one's problem, or "".
        function readSettings(options) {
            const problems = [["rate", c.rate.value.trim()], ["hidden", c.hidden.value.trim()],
                ["random-state", c.randomState.value.trim()]].map(function (entry) {
                return options.read(entry[0], entry[1]);
            }).filter(function (text) {
                return text !== "";
            });
            return problems.length > 0 ? problems[0] : "";
        }

        // The query of the link for what the page shows.
        function linkQuery() {
            const selected = selectedArguments(state);
            return page.demo().query(page.stepsPerSecond(), selected[0], selected[1], state.stage);
        }

        return {say: say, showSettings: showSettings, showRunState: showRunState, refresh: refresh,
            readSettings: readSettings, linkQuery: linkQuery};
    }

    // The diagram and the panel: the network shown, the selected unit, the stage, and what is under the pointer.
    function diagram(page, c, state) {
        function showPanel() {
            const demo = page.demo();
            const step = state.diagram !== null && state.diagram.step;
            c.stageBack.disabled = !step || state.stage === 0;
            c.stageNext.disabled = !step || state.stage === LAST_STAGE;
            c.stageText.textContent = demo.stageTitle(step ? state.stage : -1);
            const selected = selectedArguments(state);
            const text = demo.panel(selected[0], selected[1], step ? state.stage : 0);
            if (text !== c.panel.textContent) {
                c.panel.textContent = text;
                // Each stage, unit and Step is read from its top.
                c.panel.scrollTop = 0;
            }
        }

        function drawDiagram() {
            const demo = page.demo();
            BrelvikNetwork.draw(c.network, state.diagram, state, function (layer, index, stage) {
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
            c.network.setAttribute("aria-label", state.diagram.step ? "One training step on the network"
                : "Network for the pattern on the input boxes");
            byId("diagram-caption").textContent = demo.diagramCaption();
            drawDiagram();
            showPanel();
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
            c.hoverText.textContent = page.demo().unitText(state.selected.layer, state.selected.index, true);
        }

        return {showPanel: showPanel, drawDiagram: drawDiagram, showNetwork: showNetwork, moveStage: moveStage,
            select: select, moveSelection: moveSelection};
    }

    function pointIn(canvas, event) {
        const box = canvas.getBoundingClientRect();
        return {x: event.clientX - box.left, y: event.clientY - box.top};
    }

    // The canvases' pointers and the diagram's keys.
    function wirePointers(page, c, state, view) {
        // Hovering, or a tap, tells what is under the pointer (exact values from the module).
        function hoverTextAt(canvas, point, touch) {
            const demo = page.demo();
            if (canvas === c.network) {
                const unit = BrelvikNetwork.unitAt(c.network, state.diagram, point, touch ? 6 : 0);
                if (unit !== null) {
                    return demo.unitText(unit.layer, unit.index, true);
                }
                const connection = BrelvikNetwork.connectionAt(c.network, state.diagram, point, touch ? 8 : 4);
                return connection === null ? "" :
                    demo.connectionText(connection.from, connection.sender, connection.receiver);
            }
            if (canvas === c.curve) {
                const n = BrelvikCharts.curvePointAt(c.curve, demo, point.x, point.y);
                return n < 0 ? "" : demo.pointText(n);
            }
            if (canvas === c.counts) {
                const scores = demo.countScores();
                const k = BrelvikCharts.countAt(c.counts, scores, point.x, point.y);
                return k < 0 ? "" : "Count " + k + ": " + scores[3 * k] + (scores[3 * k] === 1 ? " pattern, " :
                    " patterns, ") + scores[3 * k + 1] + " shown correctly, " + scores[3 * k + 2] +
                    " with the largest output correct";
            }
            const j = BrelvikCharts.unitAt(c.units, demo.hiddenMeans(), COUNTS, point.x, point.y);
            return j < 0 ? "" : demo.unitMeansText(j);
        }

        [c.curve, c.counts, c.units, c.network].forEach(function (canvas) {
            canvas.addEventListener("pointermove", function (event) {
                const point = pointIn(canvas, event);
                const text = hoverTextAt(canvas, point, event.pointerType === "touch");
                canvas.title = text;
                if (text !== "") {
                    c.hoverText.textContent = text;
                }
                if (canvas === c.network) {
                    const unit = BrelvikNetwork.unitAt(c.network, state.diagram, point, 0);
                    const changed = JSON.stringify(unit) !== JSON.stringify(state.hovered);
                    state.hovered = unit;
                    if (changed && state.diagram.step && state.diagram.hidden.length > 16) {
                        view.drawDiagram();
                    }
                }
            });
        });
        c.network.addEventListener("pointerdown", function (event) {
            const point = pointIn(c.network, event);
            const touch = event.pointerType === "touch";
            c.hoverText.textContent = hoverTextAt(c.network, point, touch);
            const unit = BrelvikNetwork.unitAt(c.network, state.diagram, point, touch ? 6 : 0);
            const same = unit !== null && state.selected !== null && unit.layer === state.selected.layer &&
                unit.index === state.selected.index;
            view.select(same ? null : unit);
        });
        c.network.addEventListener("keydown", function (event) {
            if (event.key === "ArrowDown" || event.key === "ArrowUp") {
                event.preventDefault();
                view.moveSelection(event.key === "ArrowDown" ? 1 : -1);
            } else if (event.key === "Escape") {
                view.select(null);
            }
        });
    }

    // The speed list, Step, Start over, Copy link and the stages' Back and Next.
    function wireButtons(page, c, view) {
        c.speed.addEventListener("change", function () {
            page.setStepsPerSecond(Number(c.speed.value));
        });
        c.stepButton.addEventListener("click", function () {
            page.takeStep();
        });
        c.startOver.addEventListener("click", function () {
            const module = page.module();
            const options = new module.PageOptions();
            const problem = view.readSettings(options);
            if (problem !== "") {
                view.say("Start over: " + problem);
                options.delete();
                return;
            }
            view.say("");
            page.startOver(options);
            options.delete();
        });
        c.copyLink.addEventListener("click", function () {
            const link = location.href.split(/[?#]/)[0] + view.linkQuery();
            c.linkText.textContent = link;
            c.linkText.hidden = false;
            const done = function () {
                c.copyLink.textContent = "Copied";
                setTimeout(function () {
                    c.copyLink.textContent = "Copy link";
                }, 1500);
            };
            if (navigator.clipboard && navigator.clipboard.writeText) {
                navigator.clipboard.writeText(link).then(done, function () {
                    c.copyLink.textContent = "Link below";
                });
            } else {
                c.copyLink.textContent = "Link below";
            }
        });
        c.stageBack.addEventListener("click", function () {
            view.moveStage(-1);
        });
        c.stageNext.addEventListener("click", function () {
            view.moveStage(+1);
        });
    }

    // Keys as on the desktop: F10 a step; Right or Page Down the next stage, Left or Page Up the one before
    // (not while a field, a list or the diagram's own keys take them); and the charts drawn again on a resize.
    function wireKeys(page, state, view) {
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
                view.moveStage(by);
            }
        });
        window.addEventListener("resize", function () {
            view.refresh();
            view.drawDiagram();
        });
    }

    // `page` is the window's side (page.js): demo(), running(), takeStep(),
    // startOver(options), setStepsPerSecond(n), stepsPerSecond(), module(),
    // and for page_go_to.js going(), goToStep(…), cancelGoTo(), tryPattern().
    // The view is made in three phases: its controls found, what draws them
    // (lines and diagram), and their events wired.
    function create(page) {
        const c = findControls();
        const state = {selected: null, hovered: null, stage: 0, diagram: null, runClock: null, lastRunRate: -1};
        const view = Object.assign(lines(page, c, state), diagram(page, c, state));
        wirePointers(page, c, state, view);
        wireButtons(page, c, view);
        wireKeys(page, state, view);

        return {
            // The page is ready, or a new network has been made: the settings into the fields.
            opened: function (unit, stage) {
                state.selected = unit;
                state.stage = stage < 0 ? 0 : stage;
                state.lastRunRate = -1;
                view.showSettings();
                view.showNetwork();
                view.refresh();
            },
            refresh: view.refresh,
            showNetwork: view.showNetwork,
            runStarted: function () {
                state.runClock = {time: performance.now(), steps: page.demo().stepsDone()};
                view.showRunState();
            },
            runStopped: function () {
                const seconds = (performance.now() - state.runClock.time) / 1000;
                state.lastRunRate = seconds > 0 ? (page.demo().stepsDone() - state.runClock.steps) / seconds : 0;
                state.runClock = null;
                view.refresh();
            },
            stepTaken: function () {
                view.showNetwork();
                view.refresh();
            },
            linkQuery: view.linkQuery,
            readSettings: view.readSettings,
            say: view.say,
            showRunState: view.showRunState,
            selected: function () {
                return state.selected;
            }
        };
    }

    return {create: create};
})();
