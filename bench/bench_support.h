#pragma once

// What the benchmarks share: a synthetic camera picture and the median of a series.

#include <functional>
#include <QImage>
#include <QSize>
#include <vector>

namespace bench {

// Something like a camera picture: smooth gradients with sensor noise, so that the PNG encoder
// and decoder do realistic work. The same size always gives the same picture.
QImage syntheticCapture(const QSize& size);

double median(std::vector<double> values);

// Runs the event loop until `done` holds or the time runs out. The benchmarks' own driver; the
// app under measurement never waits like this.
bool runUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace bench
