// The page's own part: it draws the window's boxes, reads clicks and the
// address's query, and runs training in slices so that the page keeps
// answering. Every number and every check comes from the C++ module
// (BrelvikModule: PageOptions and Demonstration, web/page_binding.cpp).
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

    const inputs = [];
    const outputs = [];
    const button = document.getElementById("training");
    const figures = document.getElementById("figures");
    const speed = document.getElementById("speed");
    const message = document.getElementById("message");
    // Wakes the next slice at once; a timer of 0 ms would wait 4 ms.
    const wake = new MessageChannel();

    let demo = null;
    let running = false;
    // Each run's slices carry its number, so that a slice still queued from
    // a run that was stopped ends there even when another run has started.
    let run = 0;
    let stepsPerSecond = 0;
    let lastRefresh = 0;
    let rateStart = {time: 0, steps: 0};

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

    // The network's answer to the input boxes, on the output boxes.
    function showRecall() {
        demo.recall(inputBits());
        outputs.forEach(function (box, k) {
            box.setAttribute("aria-checked", CHECKED[demo.outputState(k)]);
        });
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
            next(run);
        } else {
            showFigures();
        }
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
            demo.train(due);
        }
        showLastPattern();
        const now = performance.now();
        if (now - lastRefresh >= REFRESH_MS) {
            lastRefresh = now;
            showFigures();
            const seconds = (now - rateStart.time) / 1000;
            if (seconds >= 0.5) {
                const rate = (demo.stepsDone() - rateStart.steps) / seconds;
                speed.textContent = Math.round(rate) + " steps a second";
            }
        }
        next(current);
    }

    // Takes the steps the query's step asks for, in calls of OPENING_CALL, then opens the window.
    function openAt(step) {
        const left = step - demo.stepsDone();
        if (left > 0) {
            demo.train(Math.min(left, OPENING_CALL));
            figures.textContent = "Opening the experiment at step " + step + ": " + demo.stepsDone() + " steps taken";
            wake.port1.onmessage = function () {
                openAt(step);
            };
            wake.port2.postMessage(null);
            return;
        }
        wake.port1.onmessage = function (event) {
            slice(event.data);
        };
        if (step > 0) {
            showLastPattern();
        }
        showFigures();
        inputs.forEach(function (box) {
            box.disabled = false;
        });
        button.disabled = false;
        performance.mark("brelvik-ready");
        document.body.dataset.state = "ready";
    }

    function start(module) {
        const options = new module.PageOptions();
        const problem = readQuery(options);
        if (problem !== "") {
            refuse(problem);
            document.body.dataset.state = "refused";
            return;
        }
        stepsPerSecond = options.stepsPerSecond();
        demo = new module.Demonstration(options);
        button.addEventListener("click", function () {
            setRunning(!running);
        });
        openAt(options.openingStep());
    }

    drawBoxes();
    /* global BrelvikModule */
    BrelvikModule().then(start).catch(function (error) {
        refuse("The network could not be started: " + error);
        document.body.dataset.state = "failed";
    });
})();
