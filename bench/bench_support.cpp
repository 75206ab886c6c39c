/*
 * Supplies benchmarks with repeatable input, a noisy test image and a text sampling many scripts,
 * and with two measuring aids, a median and a wait that keeps the Qt event loop running. The
 * functions share no state.
 */
#include "bench_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <QRandomGenerator>

namespace bench {

QImage syntheticCapture(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on each run for a given size.
    QRandomGenerator random(1552);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.bounded(12));
            // The mask wraps: at width 100, x = 99 gives 252, and noise 11 makes 263, stored as 7.
            line[x] = qRgb((x * 255 / size.width() + noise) & 0xff,
                           (y * 255 / size.height() + noise) & 0xff, ((x + y) / 12 + noise) & 0xff);
        }
    }
    return image;
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Checked only between event passes, so a slow handler can overrun the timeout.
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

QString everyScript() {
    QString out;
    std::vector<bool> seen(QChar::ScriptCount, false);
    for (char32_t c = 0x41; c < 0x30000; ++c) {
        const QChar::Script script = QChar::script(c);
        // Unknown, Inherited and Common sort up to Script_Common; A stands for Latin, so B is
        // skipped.
        if (script <= QChar::Script_Common || seen[script] || !QChar::isLetter(c))
            continue;
        seen[script] = true;
        out += QString::fromUcs4(&c, 1);
        out += u' ';
    }
    return out;
}

} // namespace bench
