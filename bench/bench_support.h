#pragma once

// What the benchmarks share: a synthetic camera picture, the median of a series, a text of every
// script and the event-loop driver.

#include <functional>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

namespace bench {

// Something like a camera picture: smooth gradients with sensor noise, so that the PNG encoder
// and decoder do realistic work. The same size always gives the same picture.
QImage syntheticCapture(const QSize& size);

double median(std::vector<double> values);

// One letter of every script that has one in the Basic and Supplementary planes, in code point
// order, each followed by a space: Qt looks for a font for each.
QString everyScript();

// Runs the event loop until `done` holds or the time runs out. The benchmarks' own driver; the
// app under measurement never waits like this.
bool runUntil(const std::function<bool()>& done, int timeoutMs);

} // namespace bench
