// The inside view's "Go to step" and "Try this pattern", as the desktop's:
// Go to step starts over with the settings typed and takes their run to the
// step typed (page.js takes the steps in calls, so that the page answers
// meanwhile), with its progress and a Cancel that leaves the page at the step
// reached; Try this pattern shows one step on the input boxes' pattern,
// worked out by the module on a copy of the network. Input and drawing only:
// the settings and the step are checked by the module's PageOptions.
"use strict";

var BrelvikGoTo = (function () {
    function byId(id) {
        return document.getElementById(id);
    }

    // `page` is the window's side (page.js), `view` the inside view (page_view.js).
    function attach(page, view) {
        const field = byId("go-step");
        const goButton = byId("go-to-step");
        const tryButton = byId("try-pattern");
        const going = byId("going");
        const progress = byId("go-progress");
        const text = byId("go-text");
        const cancel = byId("go-cancel");

        function reportFrom(step) {
            return function (done) {
                progress.max = Math.max(1, step - 1);
                progress.value = done;
                text.textContent = "Going to step " + step + " of the run: step " + done + " reached.";
                going.hidden = false;
                view.showRunState();
            };
        }

        goButton.addEventListener("click", function () {
            const options = new (page.module().PageOptions)();
            let problem = view.readSettings(options);
            if (problem === "") {
                problem = options.read("step", field.value.trim());
            }
            if (problem !== "") {
                view.say("Go to step: " + problem);
                options.delete();
                return;
            }
            const step = options.openingStep();
            const selected = view.selected();
            view.say("");
            page.goToStep(options, step, reportFrom(step), function (reached) {
                going.hidden = true;
                view.opened(selected, -1);
                if (!reached) {
                    view.say("Go to step " + step + " cancelled at step " + page.demo().stepsDone() +
                        ", a step of the same run.");
                }
            });
            options.delete();
        });
        cancel.addEventListener("click", function () {
            page.cancelGoTo();
        });
        tryButton.addEventListener("click", function () {
            view.say("");
            page.tryPattern();
        });
    }

    return {attach: attach};
})();
