// The notice's message, rebuilt from an allow-list of elements and attributes within a budget:
// what each kind of markup becomes, the pictures it names, and where the budget sends the notice
// to plain text.

#include "core/notice_markup.h"

#include <QRegularExpression>
#include <QTest>

using notice_markup::rebuild;

namespace {
QString repeated(const QString& text, int times) {
    QString out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// `levels` tables, each in the one cell of the one around it.
QString nestedTables(int levels, const QString& inner = QStringLiteral("x")) {
    return repeated(QStringLiteral("<table><tr><td>"), levels) + inner +
           repeated(QStringLiteral("</td></tr></table>"), levels);
}
} // namespace

class TestNoticeMarkup : public QObject {
    Q_OBJECT

private slots:
    void elements_data();
    void elements();
    void pictures_data();
    void pictures();
    void budgets_data();
    void budgets();
    void plainTextPastTheBudget();
};

void TestNoticeMarkup::elements_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("rebuilt");

    // Text formatting.
    for (const char* tag : {"b", "strong", "i", "em", "u", "s", "small", "big", "sub", "sup"}) {
        const QString name = QString::fromLatin1(tag);
        const QString same = QStringLiteral("<%1>x</%1>").arg(name);
        QTest::newRow(tag) << same << same;
    }
    QTest::newRow("font colour and size")
        << R"(<font color="Red" size="+2" face="x" style="font-size:90px">x</font>)"
        << R"(<font color="#ff0000" size="+2">x</font>)";
    QTest::newRow("font #rgb, size out of range") << "<font color=#0aF size=9>x</font>"
                                                  << R"(<font color="#00aaff">x</font>)";
    QTest::newRow("font colour that is no colour")
        << R"_(<font color="url(file:///etc/passwd)" size="+2px">x</font>)_"
        << "<font>x</font>";
    QTest::newRow("span, its colour kept")
        << R"(<span style="background-image: url(/etc/passwd); COLOR: #1E88E5" class="c">x</span>)"
        << R"(<span style="color:#1e88e5">x</span>)";
    QTest::newRow("span without a colour") << R"(<span style="font-size: 900px">x</span>)"
                                           << "<span>x</span>";

    // Blocks.
    QTest::newRow("paragraph aligned") << R"(<p align="CENTER" dir="rtl">x</p>)"
                                       << R"(<p align="center">x</p>)";
    QTest::newRow("div") << R"(<div align="middle">x</div>)"
                         << "<div>x</div>";
    for (int level = 1; level <= 6; ++level) {
        const QString same = QStringLiteral("<h%1>x</h%1>").arg(level);
        QTest::newRow(qPrintable(QStringLiteral("h%1").arg(level))) << same << same;
    }
    QTest::newRow("line break") << "a<br/>b<BR>c</br>"
                                << "a<br>b<br>c";
    QTest::newRow("paragraphs left open") << "<p>a<p>b"
                                          << "<p>a</p><p>b</p>";
    QTest::newRow("a block closes a paragraph") << "<p>a<div>b</div>c</p>"
                                                << "<p>a</p><div>b</div>c";
    QTest::newRow("heading in a heading") << "<h1>a<h2>b</h2>"
                                          << "<h1>a</h1><h2>b</h2>";

    // Lists.
    QTest::newRow("list items left open") << "<ul><li>a<li>b</ul>"
                                          << "<ul><li>a</li><li>b</li></ul>";
    QTest::newRow("ordered list") << "<ol start=5><li>a</li></ol>"
                                  << "<ol><li>a</li></ol>";
    QTest::newRow("item without a list") << "<li>a</li>"
                                         << "<ul><li>a</li></ul>";
    QTest::newRow("text straight in a list") << "<ul> a </ul>"
                                             << "<ul><li> a </li></ul>";

    // Tables.
    QTest::newRow("simple table")
        << "<table border=1 cellpadding=4 width=100% bgcolor=red><tr><th>h<td colspan=2 "
           "rowspan=3 align=right>a</table>"
        << R"(<table border="1" cellpadding="4"><tr><th>h</th><td colspan="2" rowspan="3" )"
           R"(align="right">a</td></tr></table>)";
    QTest::newRow("sections and caption dropped, their text kept")
        << "<table><caption>c</caption><tbody><tr><td>a</td></tr></tbody></table>"
        << "<table><tr><td>c</td></tr><tr><td>a</td></tr></table>";
    QTest::newRow("spans out of bounds")
        << "<table><tr><td colspan=17 rowspan=0>a</td></tr></table>"
        << "<table><tr><td>a</td></tr></table>";
    QTest::newRow("cell without a row") << "<table><td>a<td>b</table>"
                                        << "<table><tr><td>a</td><td>b</td></tr></table>";
    QTest::newRow("cell or row outside a table") << "<tr><td>a</td></tr>"
                                                 << "a";
    QTest::newRow("a table background")
        << R"(<table background="/etc/passwd"><tr><td>a</td></tr></table>)"
        << "<table><tr><td>a</td></tr></table>";

    // Links, drawn as links.
    QTest::newRow("link")
        << R"(<a href="https://example.com/x?a=1&amp;b=2" target="_blank" onclick="x">l</a>)"
        << R"(<a href="https://example.com/x?a=1&amp;b=2">l</a>)";
    QTest::newRow("link to mail") << R"(<a href="mailto:rh@example.com">l</a>)"
                                  << R"(<a href="mailto:rh@example.com">l</a>)";
    QTest::newRow("link to a script") << R"_(<a href="javascript:alert(1)">l</a>)_"
                                      << "<a>l</a>";
    QTest::newRow("link to a file") << R"(<a href="file:///etc/passwd">l</a>)"
                                    << "<a>l</a>";
    QTest::newRow("link in a link")
        << R"(<a href="http://a.example/">1<a href="http://b.example/">2</a>)"
        << R"(<a href="http://a.example/">1</a><a href="http://b.example/">2</a>)";

    // Pictures: over http(s) only.
    QTest::newRow("picture over http")
        << R"(<img src="http://h.example/a.png" width=40 height="30px" alt="A" title="T">)"
        << R"(<img src="http://h.example/a.png" width="40" alt="A">)";
    QTest::newRow("picture by file address") << R"(a<img src="file:///etc/passwd">b)"
                                             << "ab";
    QTest::newRow("picture by app resource") << R"(a<img src="qrc:/assets/logo.png">b)"
                                             << "ab";
    QTest::newRow("picture by path") << R"(a<img src="/etc/passwd">b)"
                                     << "ab";
    QTest::newRow("picture by relative path") << R"(a<img src="logo.png">b)"
                                              << "ab";
    QTest::newRow("picture as data") << R"(a<img src="data:image/png;base64,iVBORw0KGgo=">b)"
                                     << "ab";

    // Everything else: dropped, its text kept; scripts and styles dropped whole.
    QTest::newRow("script") << R"(a<script>document.write("<b>x</b>")</script>b)"
                            << "ab";
    QTest::newRow("style") << "<style>p { color: red }</style>x"
                           << "x";
    QTest::newRow("style sheet link") << R"(<link rel="stylesheet" href="/etc/passwd">x)"
                                      << "x";
    QTest::newRow("script never closed") << "a<script>b<b>c"
                                         << "a";
    QTest::newRow("unknown elements") << "<blink><marquee>x</marquee></blink>"
                                      << "x";
    QTest::newRow("head and body") << "<html><head><title>t</title></head><body>x</body></html>"
                                   << "x";
    QTest::newRow("svg") << R"(<svg><image href="/etc/passwd"/><text>x</text></svg>)"
                         << "x";
    QTest::newRow("comment") << "a<!-- <b>x</b> -->b<!---->c<!-->d"
                             << "abcd";
    QTest::newRow("doctype and processing instruction") << "<!DOCTYPE html><?xml version=1?>x"
                                                        << "x";

    // Attributes not on the list.
    QTest::newRow("tool tip, class, id, style, handler")
        << R"(<p class="a" id="b" title="<img src=/etc/passwd>" style="color:red" onclick="x">t</p>)"
        << "<p>t</p>";
    QTest::newRow("tool tip on text") << R"(<b title="<img src='/etc/passwd'>">t</b>)"
                                      << "<b>t</b>";

    // Text: references decoded, then escaped again.
    QTest::newRow("references")
        << "&lt;b&gt; &amp; &eacute;&#241;&#x00F1;&ntilde &bogus; &#0; &#x110000;"
        << QStringLiteral("&lt;b&gt; &amp; éññ&amp;ntilde &amp;bogus; \ufffd \ufffd");
    QTest::newRow("a lone <") << "1 < 2 <3 <=4"
                              << "1 &lt; 2 &lt;3 &lt;=4";
    QTest::newRow("an end tag that is no tag") << "a</ b>c</>d"
                                               << "acd";
    QTest::newRow("a tag cut off") << R"(a<b title="x)"
                                   << "a";
    QTest::newRow("tags crossed") << "<b><i>x</b>y</i>"
                                  << "<b><i>x</i></b>y";
    QTest::newRow("document's own characters") << QStringLiteral("a\u2029b\u2028c\ufdd0d\ufffce\x01"
                                                                 "f")
                                               << QStringLiteral("a b c\ufffdd\ufffdef");
    QTest::newRow("a long word gets break opportunities")
        << QString(40, u'a') << QString(32, u'a') + QChar(0x200b) + QString(8, u'a');
}

void TestNoticeMarkup::elements() {
    QFETCH(QString, markup);
    QFETCH(QString, rebuilt);
    const notice_markup::Notice notice = rebuild(markup);
    QVERIFY(!notice.plain);
    QCOMPARE(notice.html, rebuilt);
    // What comes out is taken as it is.
    QCOMPARE(rebuild(notice.html).html, notice.html);
}

void TestNoticeMarkup::pictures_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("elements"); // picture elements kept

    QTest::newRow("http and https")
        << R"(<img src="http://a.example/1.png" width="80"><img src="HTTPS://b.example/2.gif">)"
        << QStringList{"http://a.example/1.png", "https://b.example/2.gif"} << QList<int>{80, 0}
        << 2;
    QTest::newRow("other sources")
        << R"(<img src="file:///etc/passwd"><img src="qrc:/x.png"><img src="x.png">)"
           R"(<img src="/x.png"><img src="ftp://a.example/x.png"><img src="http:///x.png">)"
           R"(<img src="data:image/png;base64,AAAA"><img>)"
        << QStringList{} << QList<int>{} << 0;
    QTest::newRow("once each, at the widest width")
        << R"(<img src="http://a.example/1.png" width="80"><img src="http://a.example/1.png" )"
           R"(width="120"><img src="http://b.example/2.png" width=10><img )"
           R"(src="http://b.example/2.png">)"
        << QStringList{"http://a.example/1.png", "http://b.example/2.png"} << QList<int>{120, 0}
        << 4;
    QTest::newRow("without user and password")
        << R"(<img src="https://user:secret@a.example/1.png">)"
        << QStringList{"https://a.example/1.png"} << QList<int>{0} << 1;

    QString many;
    QStringList first;
    for (int i = 0; i < notice_markup::kMaxPictures + 4; ++i) {
        const QString address = QStringLiteral("http://a.example/%1.png").arg(i);
        many += QStringLiteral("<img src=\"%1\">").arg(address);
        if (i < notice_markup::kMaxPictures)
            first << address;
    }
    QTest::newRow("addresses, at most the budget")
        << many << first << QList<int>(notice_markup::kMaxPictures, 0)
        << notice_markup::kMaxPictures;
    QTest::newRow("elements, at most the budget")
        << repeated(QStringLiteral("<img src=\"http://a.example/1.png\">"),
                    notice_markup::kMaxPictureElements + 1)
        << QStringList{"http://a.example/1.png"} << QList<int>{0}
        << notice_markup::kMaxPictureElements;
}

void TestNoticeMarkup::pictures() {
    QFETCH(QString, markup);
    QFETCH(QStringList, addresses);
    QFETCH(QList<int>, widths);
    QFETCH(int, elements);
    const notice_markup::Notice notice = rebuild(markup);
    QVERIFY(!notice.plain);
    QStringList found;
    QList<int> foundWidths;
    for (const notice_markup::Picture& picture : notice.pictures) {
        found << picture.url.toString();
        foundWidths << picture.width;
    }
    QCOMPARE(found, addresses);
    QCOMPARE(foundWidths, widths);
    // The markup names these pictures and no other.
    QStringList named;
    QRegularExpressionMatchIterator sources =
        QRegularExpression(QStringLiteral("<img src=\"([^\"]*)\"")).globalMatch(notice.html);
    while (sources.hasNext()) {
        const QString source = sources.next().captured(1);
        if (!named.contains(source))
            named << source;
    }
    QCOMPARE(named, addresses);
    QCOMPARE(notice.html.count(QStringLiteral("<img")), elements);
}

// Each budget: just within it the markup is rebuilt, one step past it the notice is plain text.
void TestNoticeMarkup::budgets_data() {
    QTest::addColumn<QString>("within");
    QTest::addColumn<QString>("past");

    using namespace notice_markup;
    QTest::newRow("depth") << repeated(QStringLiteral("<b>"), kMaxDepth) + "x"
                           << repeated(QStringLiteral("<b>"), kMaxDepth + 1) + "x";
    QTest::newRow("depth, implied elements counted")
        << repeated(QStringLiteral("<i>"), kMaxDepth - 2) + "<li>x"
        << repeated(QStringLiteral("<i>"), kMaxDepth - 1) + "<li>x";
    QTest::newRow("tables in tables")
        << nestedTables(kMaxTableNesting) << nestedTables(kMaxTableNesting + 1);
    QTest::newRow("elements") << repeated(QStringLiteral("<b>x</b>"), kMaxElements)
                              << repeated(QStringLiteral("<b>x</b>"), kMaxElements + 1);
    QTest::newRow("text") << QString(kMaxLayoutWeight, u'a') << QString(kMaxLayoutWeight + 1, u'a');
    QTest::newRow("characters from U+0300 on")
        << QString(kMaxLayoutWeight / kComplexCharWeight, QChar(0x0628))
        << QString(kMaxLayoutWeight / kComplexCharWeight + 1, QChar(0x0628));
    // The service's zero-width spaces weigh as they cost Qt, unlike the ones the rebuild adds.
    QTest::newRow("zero-width spaces")
        << QString(kMaxLayoutWeight / kComplexCharWeight, QChar(0x200b))
        << QString(kMaxLayoutWeight / kComplexCharWeight + 1, QChar(0x200b));
    // Text in a table counts several times over, and the table, its row and its cell count too.
    const qint64 inTable = (kMaxLayoutWeight - (2 * kBlockWeight + kCellWeight)) / layoutFactor(1);
    QTest::newRow("text in a table")
        << nestedTables(1, QString(inTable, u'a')) << nestedTables(1, QString(inTable + 1, u'a'));
    // A table's grid counts every position: those a spanning cell covers, and those its rows
    // leave out, which Qt fills with empty cells.
    const qint64 spanningRow = kBlockWeight + kCellWeight + (kMaxSpan - 1) * kSpanWeight;
    const int spanning = int((kMaxLayoutWeight - kBlockWeight) / spanningRow);
    const QString wideRow = QStringLiteral("<tr><td colspan=%1></td></tr>").arg(kMaxSpan);
    QTest::newRow("positions spanning cells cover")
        << "<table>" + repeated(wideRow, spanning) + "</table>"
        << "<table>" + repeated(wideRow, spanning + 1) + "</table>";
    const qint64 shortRow = kBlockWeight + kCellWeight + (kMaxSpan - 1) * kCellWeight;
    const int shortRows = int((kMaxLayoutWeight - kBlockWeight - spanningRow) / shortRow);
    const QString narrowRow = QStringLiteral("<tr><td></td></tr>");
    QTest::newRow("positions rows leave out")
        << "<table>" + wideRow + repeated(narrowRow, shortRows) + "</table>"
        << "<table>" + wideRow + repeated(narrowRow, shortRows + 1) + "</table>";
    const qint64 items = (kMaxLayoutWeight - kBlockWeight) / kItemWeight;
    QTest::newRow("list items") << "<ul>" + repeated(QStringLiteral("<li>"), items) + "</ul>"
                                << "<ul>" + repeated(QStringLiteral("<li>"), items + 1) + "</ul>";
}

void TestNoticeMarkup::budgets() {
    QFETCH(QString, within);
    QFETCH(QString, past);
    const notice_markup::Notice kept = rebuild(within);
    QVERIFY(!kept.plain);
    QVERIFY(!kept.html.isEmpty());
    const notice_markup::Notice plain = rebuild(past);
    QVERIFY(plain.plain);
    QVERIFY(plain.html.isEmpty());
    QVERIFY(plain.pictures.isEmpty());
}

void TestNoticeMarkup::plainTextPastTheBudget() {
    // Past the budget: the text content, a line break where a block ends, no markup.
    const QString deep = repeated(QStringLiteral("<div>"), notice_markup::kMaxDepth + 1);
    const notice_markup::Notice notice =
        rebuild(deep + QStringLiteral("<p>Uno <b>y</b>\n  dos</p><script>alert(1)</script>"
                                      "<img src=\"http://a.example/1.png\"><ul><li>tres &amp; "
                                      "cuatro<li>cinco</ul>"));
    QVERIFY(notice.plain);
    QCOMPARE(notice.text, QStringLiteral("Uno y dos\ntres & cuatro\ncinco"));

    // A text of 1 MiB is cut at the budget.
    const notice_markup::Notice huge = rebuild(QString(1 << 20, u'a'));
    QVERIFY(huge.plain);
    QVERIFY(huge.text.endsWith(u'…'));
    QCOMPARE(huge.text.size() - huge.text.count(QChar(0x200b)),
             notice_markup::kMaxLayoutWeight + 1);
    // As is 1 MiB of the service's zero-width spaces.
    const notice_markup::Notice invisible = rebuild(QString(1 << 20, QChar(0x200b)));
    QVERIFY(invisible.plain);
    QVERIFY(invisible.text.endsWith(u'…'));
    QCOMPARE(invisible.text.size(),
             notice_markup::kMaxLayoutWeight / notice_markup::kComplexCharWeight + 1);
}

QTEST_GUILESS_MAIN(TestNoticeMarkup)
#include "tst_notice_markup.moc"
