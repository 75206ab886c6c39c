// What one service text costs the page that shows it: a word-wrapped plain-text label, as the
// app's screens show the service's texts, in a 950 × 750 window, laid out and painted. Each kind
// of text the service could send (words, one long word, letters under combining marks,
// ideographs, emoji, a script change every letter, lines) at a series of lengths; processor time
// of the interface thread, median of the runs. The first text in a script is also timed alone, in
// a process of its own (the font fallback Qt looks up once per script and keeps): a text of every
// script the font database knows.
//
// The figures calibrate the text budget (ui/text_budget.h): the length at which the slowest kind
// stays well under the 100 ms a page may take.
//
//   bench_texts [--runs N] [--cut]     --cut: each text as the budget cuts it, not whole
//   bench_texts --scripts              the text of every script, once, in a fresh process

#include "ui/text_budget.h"
#include "ui/theme.h"

#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

namespace {

double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString repeated(const QString& text, qsizetype length) {
    QString out;
    out.reserve(length + text.size());
    while (out.size() < length)
        out += text;
    out.truncate(length);
    return out;
}

// The label as a screen shows a service text, laid out and painted at once.
double show(QWidget& window, QVBoxLayout& column, const QString& text) {
    const double start = threadMs();
    auto* label = new QLabel(text, &window);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::regularFont(16));
    column.insertWidget(0, label);
    label->show();
    column.activate();
    window.repaint();
    const double spent = threadMs() - start;
    delete label;
    return spent;
}

using Kind = std::pair<const char*, std::function<QString(qsizetype)>>;

std::vector<Kind> kinds() {
    return {
        {"words", [](qsizetype n) { return repeated(QStringLiteral("palabra "), n); }},
        {"one word", [](qsizetype n) { return QString(n, u'm'); }},
        {"letters under 4 combining marks",
         [](qsizetype n) { return repeated("a" + QString(4, QChar(0x0301)), n); }},
        {"ideographs", [](qsizetype n) { return QString(n, QChar(0x6f22)); }},
        {"emoji", [](qsizetype n) { return repeated(QStringLiteral("\U0001F600"), n); }},
        {"Latin and Arabic, alternating every letter",
         [](qsizetype n) { return repeated(QStringLiteral("a\u0628"), n); }},
        {"Latin, Greek, Cyrillic, Hebrew, Devanagari, Thai in turn",
         [](qsizetype n) {
             return repeated(QStringLiteral("a\u03b1\u0431\u05d0\u0915\u0e01"), n);
         }},
        {"short lines", [](qsizetype n) { return repeated(QStringLiteral("línea\n"), n); }},
        {"every script, in turn", [](qsizetype n) { return repeated(bench::everyScript(), n); }},
    };
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int runs = 5;
    bool cut = false;
    bool scripts = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (arg == "--cut")
            cut = true;
        else if (arg == "--scripts")
            scripts = true;
    }
    QWidget window;
    window.resize(950, 750);
    auto* column = new QVBoxLayout(&window);
    column->addStretch(1);
    window.show();
    bench::runUntil([] { return false; }, 50);
    // Latin warms up the font and the layout engine.
    show(window, *column, QStringLiteral("Hola"));

    if (scripts) {
        const QString text = bench::everyScript();
        const QString shown = cut ? text_budget::fit(text, text_budget::kDialog) : text;
        std::printf("every script once (%lld characters, %lld shown): %.1f ms\n",
                    static_cast<long long>(text.size()), static_cast<long long>(shown.size()),
                    show(window, *column, shown));
        return 0;
    }

    std::printf("%-58s %8s %8s %10s\n", "text", "length", "shown", "median ms");
    for (const auto& [name, make] : kinds()) {
        for (qsizetype length : {250, 500, 1000, 2000, 4000, 8000}) {
            const QString text = make(length);
            const QString shown = cut ? text_budget::fit(text, text_budget::kDialog) : text;
            std::vector<double> times;
            for (int i = 0; i < runs; ++i)
                times.push_back(show(window, *column, shown));
            std::printf("%-58s %8lld %8lld %10.1f\n", name, static_cast<long long>(length),
                        static_cast<long long>(shown.size()), bench::median(times));
            std::fflush(stdout);
        }
    }
    return 0;
}
