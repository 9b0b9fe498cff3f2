// The page's own part: it draws the window's boxes, reads clicks and the
// address's query, and runs training in slices so that the page keeps
// answering, Go to step's replay among them; the inside view beside the
// window is page_view.js's (its Go to step and Try, page_go_to.js's). Every
// number and every check comes from the C++ module (BrelvikModule:
// PageOptions and Demonstration, web/page_binding.cpp).
"use strict";

(function () {
    // The boxes' places in the window's layout (app/Unit1.ui), in pixels.
    const INPUT_TOPS = [24, 50, 76, 101, 127, 153, 179, 204, 230, 256];
    const OUTPUT_TOPS = [24, 48, 72, 96, 120, 144, 168, 192, 216, 240, 264];
    // An output box's state as the module gives it: clear, grey, ticked.
    const CHECKED = ["false", "mixed", "true"];
    // A full-speed run takes steps in slices of about this long, a hundred
    // steps at a time (the window handles its messages every 100 steps).
    const SLICE_MS = 12;
    const STEPS_PER_CALL = 100;
    // The figures line and the speed refresh at most ten times a second.
    const REFRESH_MS = 100;
    // While the page opens at a step, it takes them in calls of this many.
    const OPENING_CALL = 10000;
    // Go to step takes the steps before the last one in calls of this many,
    // one call a message, so that the page answers between them, Cancel included.
    const GO_TO_CALL = 4000;
    // Runs paced at this many steps a second or fewer show each step as a Step.
    const EVERY_STEP_SHOWN_UP_TO = 10;

    const inputs = [];
    const outputs = [];
    const button = document.getElementById("training");
    const figures = document.getElementById("figures");
    const speed = document.getElementById("speed");
    const message = document.getElementById("message");
    // Wakes the next slice at once; a timer of 0 ms would wait 4 ms.
    const wake = new MessageChannel();
    // Wakes Go to step's next call.
    const goWake = new MessageChannel();

    let module = null;
    let demo = null;
    let view = null;
    let running = false;
    // Each run's slices carry its number, so that a slice still queued from
    // a run that was stopped ends there even when another run has started.
    let run = 0;
    let stepsPerSecond = 0;
    let lastRefresh = 0;
    let rateStart = {time: 0, steps: 0};
    // Go to step under way: {step, cancelled, report(done), finish(reached)}, or null.
    let going = null;

    function drawBoxes() {
        const inputGroup = document.getElementById("input-group");
        INPUT_TOPS.forEach(function (top, i) {
            const box = document.createElement("input");
            box.type = "checkbox";
            box.className = "box";
            box.id = "input-" + (i + 1);
            box.style.top = top + "px";
            box.setAttribute("aria-label", "Input " + (i + 1));
            box.disabled = true;
            box.addEventListener("change", showRecall);
            inputGroup.appendChild(box);
            inputs.push(box);
        });
        const outputGroup = document.getElementById("output-group");
        OUTPUT_TOPS.forEach(function (top, k) {
            const box = document.createElement("span");
            box.className = "box";
            box.id = "output-" + k;
            box.style.top = top + "px";
            box.setAttribute("role", "checkbox");
            box.setAttribute("aria-readonly", "true");
            box.setAttribute("aria-checked", "false");
            box.setAttribute("aria-label", "Output " + k);
            const caption = document.createElement("span");
            caption.className = "output-caption";
            caption.style.top = top + "px";
            caption.textContent = String(k);
            caption.setAttribute("aria-hidden", "true");
            outputGroup.append(box, caption);
            outputs.push(box);
        });
    }

    function inputBits() {
        return inputs.reduce(function (bits, box, i) {
            return box.checked ? bits | (1 << i) : bits;
        }, 0);
    }

    // The network's answer to the input boxes, on the output boxes and in the diagram.
    function showRecall() {
        demo.recall(inputBits());
        outputs.forEach(function (box, k) {
            box.setAttribute("aria-checked", CHECKED[demo.outputState(k)]);
        });
        if (!running) {
            view.showNetwork();
        }
    }

    // The last step's pattern on the input boxes and its count ticked among the outputs.
    function showLastPattern() {
        const bits = demo.patternInputs();
        const count = demo.patternCount();
        inputs.forEach(function (box, i) {
            box.checked = (bits & (1 << i)) !== 0;
        });
        outputs.forEach(function (box, k) {
            box.setAttribute("aria-checked", k === count ? "true" : "false");
        });
    }

    function showFigures() {
        figures.textContent = demo.figuresLine();
    }

    function refuse(text) {
        message.textContent = text;
        message.hidden = false;
        document.getElementById("window").classList.add("closed");
        document.getElementById("inside").classList.add("closed");
        figures.textContent = "";
        const link = document.createElement("a");
        link.href = location.pathname;
        link.textContent = "Open the page with its default settings";
        const line = document.createElement("p");
        line.appendChild(link);
        message.after(line);
    }

    // The query's parameters in order, decoded; throws URIError on a bad escape.
    function queryParameters() {
        return location.search.slice(1).split("&").filter(function (part) {
            return part !== "";
        }).map(function (part) {
            const equals = part.indexOf("=");
            const name = equals < 0 ? part : part.slice(0, equals);
            const value = equals < 0 ? "" : part.slice(equals + 1);
            return [decodeURIComponent(name), decodeURIComponent(value)];
        });
    }

    // Reads the query into `options`; returns what is wrong with it, or "".
    function readQuery(options) {
        let parameters;
        try {
            parameters = queryParameters();
        } catch (error) {
            return "the address's query has a broken %-escape: " + location.search;
        }
        for (const [name, value] of parameters) {
            const problem = options.read(name, value);
            if (problem !== "") {
                return problem;
            }
        }
        return "";
    }

    function setRunning(on) {
        running = on;
        run += 1;
        button.textContent = on ? "Stop training" : "Start training";
        rateStart = {time: performance.now(), steps: demo.stepsDone()};
        if (on) {
            speed.textContent = "";
            view.runStarted();
            next(run);
        } else {
            showFigures();
            view.runStopped();
            view.showNetwork();
        }
    }

    // One step of the run, shown as a Step (Step, F10, and runs paced at 10 steps a second or slower).
    function takeStep() {
        if (going !== null) {
            return;
        }
        demo.takeStep();
        showLastPattern();
        showFigures();
        view.stepTaken();
    }

    // One step on the input boxes' pattern, worked out on a copy: the run stays as it is.
    function tryPattern() {
        if (running || going !== null) {
            return;
        }
        demo.tryPattern(inputBits());
        view.showNetwork();
    }

    // The window's controls, off while Go to step takes the page through the run.
    function setBusy(on) {
        inputs.forEach(function (box) {
            box.disabled = on;
        });
        button.disabled = on;
    }

    // Starts over with `options` and takes the run to `step`, the steps
    // before the last one in calls of GO_TO_CALL, the last one as a Step (as
    // the desktop's Go to step does); `report(done)` hears of each call and
    // `finish(reached)` of the end: reached false when cancelled, the page
    // then at the step reached, an earlier step of the same run.
    function goToStep(options, step, report, finish) {
        if (running || going !== null) {
            return;
        }
        startOver(options);
        going = {step: step, cancelled: false, report: report, finish: finish};
        setBusy(true);
        goOn();
    }

    function goOn() {
        const left = going.step - 1 - demo.stepsDone();
        if (left > 0 && !going.cancelled) {
            demo.train(Math.min(left, GO_TO_CALL));
            going.report(demo.stepsDone());
            goWake.port2.postMessage(null);
            return;
        }
        const reached = !going.cancelled;
        if (reached && going.step > 0) {
            demo.takeStep();
        }
        const finish = going.finish;
        going = null;
        setBusy(false);
        if (demo.stepsDone() > 0) {
            showLastPattern();
        }
        showFigures();
        finish(reached);
    }
    goWake.port1.onmessage = goOn;

    function setStepsPerSecond(value) {
        stepsPerSecond = value;
        rateStart = {time: performance.now(), steps: demo.stepsDone()};
    }

    // A new network with `options`' settings, the boxes clear (while no run is going on).
    function startOver(options) {
        if (running || going !== null) {
            return;
        }
        demo.delete();
        demo = new module.Demonstration(options);
        inputs.forEach(function (box) {
            box.checked = false;
        });
        outputs.forEach(function (box) {
            box.setAttribute("aria-checked", "false");
        });
        showFigures();
        view.opened(null, -1);
    }

    function next(current) {
        if (stepsPerSecond === 0) {
            wake.port2.postMessage(current);
        } else {
            setTimeout(slice, 1, current);
        }
    }

    // One slice of a run: steps at full speed for SLICE_MS, or the steps that
    // are due at the run's pace; then the last pattern, and the figures now and then.
    function slice(current) {
        if (!running || current !== run) {
            return;
        }
        const start = performance.now();
        if (stepsPerSecond === 0) {
            do {
                demo.train(STEPS_PER_CALL);
            } while (performance.now() - start < SLICE_MS);
        } else {
            const due = Math.floor((start - rateStart.time) * stepsPerSecond / 1000) -
                (demo.stepsDone() - rateStart.steps);
            if (due <= 0) {
                next(current);
                return;
            }
            if (stepsPerSecond <= EVERY_STEP_SHOWN_UP_TO) {
                for (let n = 0; n < due; ++n) {
                    takeStep();
                }
                next(current);
                return;
            }
            demo.train(due);
        }
        showLastPattern();
        const now = performance.now();
        if (now - lastRefresh >= REFRESH_MS) {
            lastRefresh = now;
            showFigures();
            view.refresh();
            view.showNetwork();
            const seconds = (now - rateStart.time) / 1000;
            if (seconds >= 0.5) {
                const rate = (demo.stepsDone() - rateStart.steps) / seconds;
                speed.textContent = Math.round(rate) + " steps a second";
            }
        }
        next(current);
    }

    // Takes the steps the query's step asks for, in calls of OPENING_CALL, the
    // last one as a Step (as the program's --step does), then opens the window.
    function openAt(step, unit, stage) {
        const left = step - 1 - demo.stepsDone();
        if (left > 0) {
            demo.train(Math.min(left, OPENING_CALL));
            figures.textContent = "Opening the experiment at step " + step + ": " + demo.stepsDone() + " steps taken";
            wake.port1.onmessage = function () {
                openAt(step, unit, stage);
            };
            wake.port2.postMessage(null);
            return;
        }
        wake.port1.onmessage = function (event) {
            slice(event.data);
        };
        if (step > 0) {
            demo.takeStep();
            showLastPattern();
        }
        showFigures();
        view.opened(unit, stage);
        inputs.forEach(function (box) {
            box.disabled = false;
        });
        button.disabled = false;
        view.enable();
        performance.mark("brelvik-ready");
        document.body.dataset.state = "ready";
    }

    function start(loaded) {
        module = loaded;
        const options = new module.PageOptions();
        let problem = readQuery(options);
        if (problem === "") {
            problem = options.finish();
        }
        if (problem !== "") {
            refuse(problem);
            document.body.dataset.state = "refused";
            return;
        }
        stepsPerSecond = options.stepsPerSecond();
        demo = new module.Demonstration(options);
        const side = {
            demo: function () {
                return demo;
            },
            module: function () {
                return module;
            },
            running: function () {
                return running;
            },
            stepsPerSecond: function () {
                return stepsPerSecond;
            },
            takeStep: takeStep,
            tryPattern: tryPattern,
            startOver: startOver,
            goToStep: goToStep,
            cancelGoTo: function () {
                if (going !== null) {
                    going.cancelled = true;
                }
            },
            going: function () {
                return going !== null;
            },
            setStepsPerSecond: setStepsPerSecond
        };
        view = BrelvikView.create(side);
        BrelvikGoTo.attach(side, view);
        button.addEventListener("click", function () {
            setRunning(!running);
        });
        const unit = options.unitLayer() < 0 ? null : {layer: options.unitLayer(), index: options.unitIndex()};
        openAt(options.openingStep(), unit, options.stage());
        options.delete();
    }

    drawBoxes();
    /* global BrelvikModule, BrelvikView, BrelvikGoTo */
    BrelvikModule().then(start).catch(function (error) {
        refuse("The network could not be started: " + error);
        document.body.dataset.state = "failed";
    });
})();
