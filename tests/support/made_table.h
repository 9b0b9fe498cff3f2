#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace brelvik::test {

// A CSV table of three classes whose features lie at very different scales:
// a length in centimetres (0 to 10), an area in the thousands (0 to 5000) and
// a count from 0 to 16 that says nothing of the class. The class ("low",
// "middle", "high") is set by length / 10 + area / 5000, so telling the
// classes apart needs both the length and the area on comparable scales.
// The same `seed` gives the same text on every platform.
inline std::string MadeTable(int rows, std::uint32_t seed)
{
    std::mt19937 engine(seed);
    auto uniform = [&engine] { return double(engine() >> 8) * 0x1p-24; };
    std::string text = "length,area,count,kind\n";
    for (int row = 0; row < rows; ++row) {
        const double length = 10.0 * uniform();
        const double area = 5000.0 * uniform();
        const int count = int(engine() % 17);
        const double sum = length / 10.0 + area / 5000.0;
        char line[96];
        std::snprintf(line, sizeof line, "%.2f,%.1f,%d,%s\n", length, area, count,
                      sum < 0.75   ? "low"
                      : sum < 1.25 ? "middle"
                                   : "high");
        text += line;
    }
    return text;
}

// A CSV table of a numeric target: a price of 1000 + 400 x + 100 y over a
// grid of x and y from 0 to 1 (20 values of x, then the next y).
inline std::string PriceTable(int rows)
{
    std::string text = "x,y,price\n";
    for (int i = 0; i < rows; ++i) {
        const double x = (i % 20) / 19.0;
        const double y = (i / 20) / 9.0;
        text +=
            std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(1000.0 + 400.0 * x + 100.0 * y) + "\n";
    }
    return text;
}

}  // namespace brelvik::test
