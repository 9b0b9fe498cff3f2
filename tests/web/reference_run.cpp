// The native side of the page's tests: the window's training run of
// TBrelvikDouble with the given settings, as the page's module runs it.
//   web_reference_run RATE HIDDEN RANDOM_STATE STEPS [INPUTS...]
// prints the figures line after STEPS steps, the network's fingerprint in 16
// hexadecimal digits, and for each INPUTS (bit i for input i) the eleven
// output boxes' states the window shows for it (0 clear, 1 grey, 2 ticked).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "brelvik/fingerprint.h"
#include "counting_task.h"
#include "scoring.h"
#include "training_run.h"

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fputs("usage: web_reference_run RATE HIDDEN RANDOM_STATE STEPS [INPUTS...]\n", stderr);
        return 2;
    }
    const brelvik::counting::RunSettings settings{std::strtod(argv[1], nullptr), std::int16_t(std::atoi(argv[2])),
                                                  std::uint32_t(std::strtoul(argv[3], nullptr, 10))};
    brelvik::counting::TrainingRun<double> run(settings);
    for (long long step = std::atoll(argv[4]); step > 0; --step) {
        run.Step();
    }
    std::printf("%s\n%016llx\n",
                brelvik::counting::ReportLine(run.StepsDone(), brelvik::counting::ScoreNetwork(run.Network())).c_str(),
                (unsigned long long)brelvik::Fingerprint(run.Network()));
    for (int n = 5; n < argc; ++n) {
        brelvik::TBrelvikDouble probe(run.Network());
        const long bits = std::atol(argv[n]);
        for (std::int16_t i = 0; i < brelvik::counting::kInputs; ++i) {
            probe.SetInput(i, (bits >> i) & 1 ? 1.0 : 0.0);
        }
        probe.Propagate();
        for (std::int16_t k = 0; k < brelvik::counting::kOutputs; ++k) {
            const double output = probe.GetOutput(k);
            const int state =
                brelvik::counting::ShowsClear(output) ? 0 : (brelvik::counting::ShowsTicked(output) ? 2 : 1);
            std::printf(k == 0 ? "%d" : " %d", state);
        }
        std::printf("\n");
    }
}
