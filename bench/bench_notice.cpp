// The notice's layout: the worst messages we know how to build within the 1 MiB answer limit,
// each shown by the notice view at the notice's width (rebuilt from the allow-list, set into the
// document, laid out), against the same markup handed to Qt as it comes, as the view did before;
// and the shift table a spreadsheet gives (10 columns, 200 rows of short text), which must be laid
// out as a table. Target: every message shown in under 100 ms of the interface thread's processor
// time (the machine's wall time is printed too; on a shared machine it mostly measures the wait
// for a processor). Prints, per message, its size, whether the budget cut it (its formatted part
// shown, the rest as plain text), the median and the worst processor time of the runs shown, the
// median wall time, the rebuild alone, and the processor time Qt takes with the markup as it comes
// (once; the slowest of those only with --slow). Exits with 1 when a median misses the target or
// the shift table is not a table.
//
//   bench_notice [--runs N] [--slow]

#include "core/image_loader.h"
#include "core/notice_markup.h"
#include "core/service_client.h"
#include "network/curl_http_transport.h"
#include "ui/inert_html_view.h"
#include "ui/theme.h"

#include "bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextFrame>
#include <QTextTable>
#include <vector>

namespace {

using namespace notice_markup;

// The processor time of this thread, in milliseconds.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

constexpr double kTargetMs = 100;
// The notice's view: the window's 950 pixels less its 16-pixel margins.
constexpr int kViewWidth = 950;
constexpr int kMargin = 16;
constexpr qsizetype kAnswerLimit = qsizetype(1) << 20;

QString repeated(const QString& text, qsizetype times) {
    QString out;
    out.reserve(text.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out += text;
    return out;
}

// Repeats `text` until the message would pass the answer limit.
QString toLimit(const QString& head, const QString& text, const QString& tail = {}) {
    const qsizetype room = kAnswerLimit - head.size() - tail.size();
    return head + repeated(text, room / text.size()) + tail;
}

QString nestedTables(int levels, const QString& inner) {
    return repeated(QStringLiteral("<table border=1><tr><td>"), levels) + inner +
           repeated(QStringLiteral("</td></tr></table>"), levels);
}

// A table as a spreadsheet pastes it: a row of shaded headings, then a name and a shift a cell.
QString shiftTable(int columns, int rows) {
    QString table = QStringLiteral("<table border=1 cellspacing=0><tr>");
    for (int column = 0; column < columns; ++column)
        table +=
            QStringLiteral("<th style='background:#D9E1F2;font-weight:700'>D%1</th>").arg(column);
    table += QStringLiteral("</tr>");
    for (int row = 0; row < rows; ++row) {
        table += QStringLiteral("<tr><td>Empleado %1</td>").arg(row);
        for (int column = 1; column < columns; ++column)
            table += QStringLiteral("<td align=center>08-16</td>");
        table += QStringLiteral("</tr>");
    }
    return table + QStringLiteral("</table>");
}

QString words(qsizetype characters) {
    return repeated(QStringLiteral("palabra "), characters / 8);
}

// The message of `make(n)` for the largest n that the rebuild still keeps as markup.
QString toBudget(const std::function<QString(int)>& make) {
    int low = 1; // kept
    int high = 2;
    while (!notice_markup::rebuild(make(high)).cut && high < (1 << 20))
        low = high, high *= 2;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (notice_markup::rebuild(make(middle)).cut ? high : low) = middle;
    }
    return make(low);
}

using Maker = std::pair<const char*, std::function<QString(int)>>;

// Each kind of text and inline content, `n` times over.
std::vector<Maker> textWithinTheBudget() {
    return {
        {"text", [](int n) { return words(n); }},
        {"one word", [](int n) { return QString(n, u'm'); }},
        {"Latin and Arabic, alternating every letter",
         [](int n) { return repeated(QStringLiteral("a\u0628"), n); }},
        {"Latin and Arabic words, alternating",
         [](int n) { return repeated(QStringLiteral("abc \u0645\u0631\u062d\u0628\u0627 "), n); }},
        {"letters under 10 combining marks each",
         [](int n) { return repeated("a" + QString(10, QChar(0x0301)) + " ", n); }},
        {"ideographs", [](int n) { return QString(n, QChar(0x6f22)); }},
        {"a letter of every script in turn",
         [](int n) { return repeated(bench::everyScript(), n); }},
        {"emoji", [](int n) { return repeated(QStringLiteral("\U0001F600"), n); }},
        {"text at font size 7, bigger thrice",
         [](int n) { return "<font size=7><big><big><big>" + words(n); }},
    };
}

// Blocks and lists, `n` times over.
std::vector<Maker> blocksWithinTheBudget() {
    return {
        {"headings",
         [](int n) { return repeated(QStringLiteral("<h1>Aviso importante</h1>"), n); }},
        {"inline elements", [](int n) { return repeated(QStringLiteral("<b>x</b>"), n); }},
        {"inline elements nested 12 deep",
         [](int n) {
             return repeated(QStringLiteral("<b><i><u><s><sub><sup><small><big><em><strong>"
                                            "<font color=red><span>x</span></font></strong></em>"
                                            "</big></small></sup></sub></s></u></i></b>"),
                             n);
         }},
        {"line breaks in one paragraph",
         [](int n) { return repeated(QStringLiteral("x<br>"), n); }},
        {"paragraphs", [](int n) { return repeated(QStringLiteral("<p>x</p>"), n); }},
        {"one list, items",
         [](int n) { return "<ul>" + repeated(QStringLiteral("<li>x"), n) + "</ul>"; }},
        {"lists nested 6 deep, items at the deepest",
         [](int n) {
             return repeated(QStringLiteral("<ol><li>"), 5) + "<ol>" +
                    repeated(QStringLiteral("<li>x"), n) + "</ol>";
         }},
    };
}

// Tables, `n` times over.
std::vector<Maker> tablesWithinTheBudget() {
    return {
        {"one table, square, cells",
         [](int n) {
             return "<table border=1>" +
                    repeated("<tr>" + repeated(QStringLiteral("<td>x</td>"), n) + "</tr>", n) +
                    "</table>";
         }},
        {"rows of one cell spanning 16 columns",
         [](int n) {
             return "<table border=1>" +
                    repeated(QStringLiteral("<tr><td colspan=16 rowspan=16>x</td></tr>"), n) +
                    "</table>";
         }},
        {"empty tables", [](int n) { return repeated(QStringLiteral("<table></table>"), n); }},
        {"tables nested 3 deep, text innermost",
         [](int n) { return nestedTables(kMaxTableNesting, words(n)); }},
        {"styled spans (colour, background, size, family, weight)",
         [](int n) {
             return repeated(QStringLiteral("<span style='color:rgb(192,0,0);background:#fff2cc;"
                                            "font-size:14pt;font-family:Georgia;"
                                            "font-weight:bold'>x</span> "),
                             n);
         }},
        {"preformatted lines",
         [](int n) { return "<pre>" + repeated(QStringLiteral("L-V  09:00\n"), n) + "</pre>"; }},
        {"rules", [](int n) { return repeated(QStringLiteral("<hr width=50%>"), n); }},
        {"10 columns, rows of cells of four words",
         [](int n) {
             return "<table border=1>" +
                    repeated(
                        "<tr>" +
                            repeated(QStringLiteral("<td>palabra palabra palabra palabra</td>"),
                                     10) +
                            "</tr>",
                        n) +
                    "</table>";
         }},
        {"one table, square, shaded cells with widths",
         [](int n) {
             return "<table border=1><col width=40>" +
                    repeated("<tr>" +
                                 repeated(QStringLiteral("<td bgcolor=#D9E1F2 align=center "
                                                         "style='width:30px'>x</td>"),
                                          n) +
                                 "</tr>",
                             n) +
                    "</table>";
         }},
        {"tables nested 2 deep, 2 x 2 cells at each level",
         [](int n) {
             auto grid = [](const QString& cell) {
                 return "<table border=1>" +
                        repeated("<tr>" + repeated("<td>" + cell + "</td>", 2) + "</tr>", 2) +
                        "</table>";
             };
             return grid(grid(words(n)));
         }},
    };
}

struct Message {
    const char* name;
    QString markup;
    bool slowAsItComes; // Qt takes seconds or minutes with it as it comes
};

std::vector<Message> messages() {
    std::vector<Message> all;
    // The two the review found: exponential layout of nested tables.
    all.push_back({"tables nested 14 deep", nestedTables(14, QStringLiteral("x")), false});
    all.push_back({"tables nested 18 deep", nestedTables(18, QStringLiteral("x")), true});

    // The shift table a spreadsheet gives: 10 columns, 200 rows of short text, shaded headings.
    all.push_back({"shift table, 10 x 200 cells", shiftTable(10, 200), false});
    all.push_back({"shift table, 10 x 400 cells", shiftTable(10, 400), false});
    all.push_back({"shift table, 20 x 400 cells", shiftTable(20, 400), false});

    // Within the budget, each kind of content as much as it allows.
    const QString picture =
        QStringLiteral("<img src=\"http://127.0.0.1:9/a.png\" width=4096 height=4096>");
    for (const auto& kinds :
         {textWithinTheBudget(), blocksWithinTheBudget(), tablesWithinTheBudget()})
        for (const auto& [name, make] : kinds)
            all.push_back({name, toBudget(make), false});
    // Pictures past the budget of pictures are dropped, not counted.
    all.push_back(
        {"pictures 4096 x 4096 in one paragraph", repeated(picture, kMaxPictureElements), false});

    // Past the budget, up to the answer limit: the formatted part that fits, then the rest as
    // plain text, cut at the budget.
    all.push_back({"1 MiB of text", toLimit({}, QStringLiteral("palabra ")), false});
    all.push_back({"1 MiB of every script in turn", toLimit({}, bench::everyScript()), false});
    all.push_back({"1 MiB, one word", QString(kAnswerLimit, u'm'), true});
    all.push_back({"1 MiB of line breaks", toLimit({}, QStringLiteral("x<br>")), true});
    all.push_back({"1 MiB of paragraphs", toLimit({}, QStringLiteral("<p>x</p>")), true});
    all.push_back({"1 MiB of list items", toLimit("<ul>", QStringLiteral("<li>x"), "</ul>"), true});
    all.push_back(
        {"1 MiB of nested inline elements", toLimit({}, QStringLiteral("<b><i><u><s>x")), true});
    all.push_back(
        {"1 MiB of tables nested 3 deep", toLimit({}, nestedTables(3, QStringLiteral("x"))), true});
    all.push_back({"1 MiB of table cells",
                   toLimit("<table>", QStringLiteral("<tr><td>x</td><td>y</td></tr>"), "</table>"),
                   true});
    all.push_back({"1 MiB of references", toLimit({}, QStringLiteral("&eacute;&#x1F600;")), true});
    all.push_back(
        {"1 MiB of styled spans",
         toLimit({}, QStringLiteral("<span style='color:#c00000;font-size:18px'>x</span>")), true});
    all.push_back(
        {"1 MiB of shift table rows, cut between rows",
         toLimit("<table border=1>",
                 QStringLiteral("<tr><td>Ana</td><td bgcolor=#C6EFCE>08-16</td></tr>"), "</table>"),
         true});
    all.push_back({"1 MiB of preformatted lines",
                   toLimit("<pre>", QStringLiteral("L-V  09:00\n"), "</pre>"), true});
    all.push_back(
        {"1 MiB of attributes", toLimit("<b", QStringLiteral(" title=x"), ">x</b>"), true});
    return all;
}

// The markup as it comes, into a document that loads nothing, laid out at the notice's width.
double asItComes(const QString& markup) {
    const double start = threadMs();
    InertTextDocument document;
    document.setDefaultFont(theme::regularFont(16));
    document.setHtml(markup);
    document.setTextWidth(kViewWidth - 2 * kMargin - 2 * document.documentMargin());
    (void)document.size();
    return threadMs() - start;
}

// The rows and columns of the first table the view shows; 0 x 0 without one.
QSize tableShape(const InertHtmlView& view) {
    for (QTextFrame* frame : view.document()->rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return {table->columns(), table->rows()};
    return {};
}

// The shift table a spreadsheet gives is laid out as a table, whole.
bool showsTheShiftTable(InertHtmlView& view) {
    view.setFragment(shiftTable(10, 200));
    const QSize shape = tableShape(view);
    const bool asTable = !view.isCut() && shape == QSize(10, 201);
    std::printf("shift table 10 x 200: %s (%d columns, %d rows)\n",
                asTable ? "laid out as a table" : "NOT laid out as a table", shape.width(),
                shape.height());
    return asTable;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int runs = 5;
    bool slow = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (arg == "--slow")
            slow = true;
    }

    ServiceConfig plain; // the pictures come from the plain loopback server
    plain.plainHttp = true;
    ServiceClient client{plain, std::make_unique<CurlHttpTransport>()};
    ImageLoader images(client);
    InertHtmlView view(images);
    view.setFont(theme::regularFont(16));
    view.setContentsMargins(kMargin, 0, kMargin, 0);
    view.resize(kViewWidth, 100);
    // Warm the fonts and the layout engine once.
    view.setFragment(QStringLiteral("<p>Hola <b>equipo</b></p>"));

    std::printf("%-45s %8s %5s %10s %9s %9s %10s %10s\n", "message", "bytes", "cut", "median ms",
                "worst ms", "wall ms", "rebuild ms", "as-is ms");
    double worstMedian = 0;
    QElapsedTimer timer;
    for (const Message& message : messages()) {
        std::vector<double> shown;
        std::vector<double> wall;
        std::vector<double> rebuilt;
        bool cut = false;
        for (int i = 0; i < runs; ++i) {
            view.setFragment(QString()); // a fresh document each run
            timer.start();
            double start = threadMs();
            view.setFragment(message.markup);
            shown.push_back(threadMs() - start);
            wall.push_back(timer.nsecsElapsed() / 1e6);
            cut = view.isCut();
            start = threadMs();
            (void)notice_markup::rebuild(message.markup);
            rebuilt.push_back(threadMs() - start);
        }
        const double median = bench::median(shown);
        worstMedian = std::max(worstMedian, median);
        char before[32] = "not run";
        if (!message.slowAsItComes || slow)
            std::snprintf(before, sizeof before, "%.1f", asItComes(message.markup));
        std::printf("%-45s %8lld %5s %10.1f %9.1f %9.1f %10.1f %10s\n", message.name,
                    static_cast<long long>(message.markup.toUtf8().size()), cut ? "yes" : "no",
                    median, *std::max_element(shown.begin(), shown.end()), bench::median(wall),
                    bench::median(rebuilt), before);
        std::fflush(stdout);
    }
    std::printf("slowest median shown: %.1f ms of processor time (target under %.0f ms)\n",
                worstMedian, kTargetMs);
    return worstMedian < kTargetMs && showsTheShiftTable(view) ? 0 : 1;
}
