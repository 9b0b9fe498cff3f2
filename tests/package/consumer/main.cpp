// Teaches a 2-3-1 network exclusive-or and prints its four answers.
#include <cstdio>

#include <brelvik/brelvik.h>

int main()
{
    brelvik::TBrelvik net(2, 3, 1, 0.5);
    const double patterns[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    // 200000 steps cycle through the four patterns in order, giving 50000 presentations of each.
    for (int step = 0; step < 200000; ++step) {
        // For example, step 6 gives 6 % 4 = 2, the pattern {1, 0, 1}.
        const auto& p = patterns[step % 4];
        net.SetInput(0, p[0]);
        net.SetInput(1, p[1]);
        net.Propagate();
        net.SetTarget(0, p[2]);
        net.BackPropagate();
    }
    for (const auto& p : patterns) {
        net.SetInput(0, p[0]);
        net.SetInput(1, p[1]);
        net.Propagate();
        std::printf("%g xor %g = %.3f\n", p[0], p[1], net.GetOutput(0));
    }
}
