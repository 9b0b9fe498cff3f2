// Runs the page's WebAssembly module under Node.js, as the page runs it:
//   node wasm_run.js MODULE STEPS...
// prints, after each of the (rising) step counts, the step count, the
// network's fingerprint and the figures line, one line each.
"use strict";
const load = require(process.argv[2]);
load().then(function (module) {
    const options = new module.PageOptions();
    const demo = new module.Demonstration(options);
    for (const steps of process.argv.slice(3).map(Number)) {
        demo.train(steps - demo.stepsDone());
        console.log(demo.stepsDone() + " " + demo.fingerprint() + " " + demo.figuresLine());
    }
});
