/*
 * Draws ridges as the cosine of a phase: distance from a core makes rings, each TMinucia breaks
 * them by turning the phase once around its point, and an ellipse separates the finger from the
 * white ground. The draws come from one generator in a fixed order, so an added or moved draw
 * changes the finger a seed gives.
 */
#include "tools/DigitalSintetica.h"

#include <QRandomGenerator>
#include <cmath>
#include <vector>

namespace {
struct TMinucia {
    double x, y, turn; // a phase that turns once around it: a ridge ends or forks there
};
} // namespace

TDigitalSintetica DigitalSintetica(quint32 seed, int width, int height) {
    QRandomGenerator random(seed);
    const auto uniform = [&] { return random.generateDouble(); };
    std::vector<TMinucia> minucias;
    // Points nearer than 22 pixels to an accepted one are thrown away, so the image must have room
    // for 40.
    while (minucias.size() < 40) {
        const double x = width * (0.15 + 0.7 * uniform());
        const double y = height * (0.15 + 0.7 * uniform());
        bool apart = true;
        for (const TMinucia& m : minucias)
            apart = apart && std::hypot(m.x - x, m.y - y) >= 22;
        if (apart) minucias.push_back({x, y, uniform() < 0.5 ? 1.0 : -1.0});
    }
    const double coreX = width * (0.35 + 0.3 * uniform());
    const double coreY = height * (0.3 + 0.3 * uniform());
    const double tilt = uniform() * 2 * M_PI;
    constexpr double period = 9.0; // pixels between ridges at 500 pixels per inch

    TDigitalSintetica finger;
    finger.width = width;
    finger.height = height;
    finger.pixels.resize(qsizetype(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - coreX, dy = (y - coreY) * 1.3;
            // The phase makes one full turn per 9 pixels of distance, which is one ridge.
            double phase = 2 * M_PI * std::sqrt(dx * dx + dy * dy) / period +
                           0.6 * std::sin(std::atan2(dy, dx) + tilt);
            for (const TMinucia& m : minucias)
                phase += m.turn * std::atan2(y - m.y, x - m.x);
            const double ex = double(x) / width - 0.5, ey = double(y) / height - 0.5;
            const bool onFinger = ex * ex / 0.22 + ey * ey / 0.24 < 1;
            // Values run from 18 to 238, darkest where the cosine is 1; outside the finger it is
            // 255.
            finger.pixels[qsizetype(y) * width + x] =
                char(onFinger ? int(128 - 110 * std::cos(phase)) : 255);
        }
    return finger;
}
