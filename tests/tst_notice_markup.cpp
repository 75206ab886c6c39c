// The notice's message, rebuilt from an allow-list of elements and attributes within a budget:
// what each kind of markup and formatting becomes, the pictures it names, and where the budget
// ends the formatted part and shows the rest as plain text.

#include "core/notice_markup.h"

#include <algorithm>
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
    void formatting_data();
    void formatting();
    void pictures_data();
    void pictures();
    void budgets_data();
    void budgets();
    void theFormattedPartThatFitsIsKept_data();
    void theFormattedPartThatFitsIsKept();
    void plainTextPastTheBudget();
};

namespace {
// Text formatting, blocks and lists.
void addTextAndBlockRows() {
    // Text formatting.
    for (const char* tag : {"b", "strong", "i", "em", "u", "s", "small", "big", "sub", "sup"}) {
        const QString name = QString::fromLatin1(tag);
        const QString same = QStringLiteral("<%1>x</%1>").arg(name);
        QTest::newRow(tag) << same << same;
    }
    QTest::newRow("font colour and size")
        << R"(<font color="Red" size="+2" face="x" style="width:9px">x</font>)"
        << R"(<font color="#ff0000" size="+2">x</font>)";
    QTest::newRow("font #rgb, size out of range") << "<font color=#0aF size=9>x</font>"
                                                  << R"(<font color="#00aaff">x</font>)";
    QTest::newRow("font colour that is no colour")
        << R"_(<font color="url(file:///etc/passwd)" size="+2px">x</font>)_"
        << "<font>x</font>";
    QTest::newRow("span, its colour kept")
        << R"(<span style="background-image: url(/etc/passwd); COLOR: #1E88E5" class="c">x</span>)"
        << R"(<span style="color:#1e88e5">x</span>)";
    QTest::newRow("span without formatting")
        << R"_(<span style="position: fixed; behavior: url(x.htc)">x</span>)_"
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
}

// Tables, links and pictures.
void addTableLinkAndPictureRows() {
    // Tables.
    QTest::newRow("simple table")
        << "<table border=1 cellpadding=4 summary=x><tr><th>h<td colspan=2 "
           "rowspan=3 align=right>a</table>"
        << R"(<table border="1" cellpadding="4"><tr><th>h</th><td colspan="2" rowspan="3" )"
           R"(align="right">a</td></tr></table>)";
    QTest::newRow("a caption after the rows dropped, its text kept")
        << "<table><tr><td>a</td></tr><caption>c</caption></table>"
        << "<table><tr><td>a</td></tr><tr><td>c</td></tr></table>";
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
        << R"(<img src="http://h.example/a.png" width=40 height="3O" alt="A" title="T">)"
        << R"(<img src="http://h.example/a.png" width="40" alt="A">)";
    QTest::newRow("picture by file address") << R"(a<img src="file:///etc/passwd">b)"
                                             << "ab";
    QTest::newRow("picture by app resource") << R"(a<img src="qrc:/assets/logo.png">b)"
                                             << "ab";
    QTest::newRow("picture by path") << R"(a<img src="/etc/passwd">b)"
                                     << "ab";
    QTest::newRow("picture by relative path") << R"(a<img src="logo.png">b)"
                                              << "ab";
    QTest::newRow("picture as data that is no picture")
        << R"(a<img src="data:image/png;base64,PHN2Zz48L3N2Zz4=">b)"
        << "ab";
    QTest::newRow("picture as data, not base64") << R"(a<img src="data:image/png,%89PNG">b)"
                                                 << "ab";
}

// What is off the list, and text.
void addOffTheListAndTextRows() {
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
        << R"(<p class="a" id="b" title="<img src=/etc/passwd>" style="content:'x'" onclick="x">t</p>)"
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
} // namespace

void TestNoticeMarkup::elements_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("rebuilt");

    addTextAndBlockRows();
    addTableLinkAndPictureRows();
    addOffTheListAndTextRows();
}

void TestNoticeMarkup::elements() {
    QFETCH(QString, markup);
    QFETCH(QString, rebuilt);
    const notice_markup::RebuiltMessage notice = rebuild(markup);
    QVERIFY(!notice.cut);
    QCOMPARE(notice.html, rebuilt);
    // What comes out is taken as it is.
    QCOMPARE(rebuild(notice.html).html, notice.html);
}

namespace {
// Alignment, and colours in every syntax on text, blocks, tables and cells.
void addAlignmentAndColourRows() {
    // Alignment.
    QTest::newRow("text-align on a heading") << R"(<h1 style="TEXT-ALIGN: center">x</h1>)"
                                             << R"(<h1 align="center">x</h1>)";
    QTest::newRow("align on a div, style over attribute")
        << R"(<div align="right" style="text-align:justify">x</div>)"
        << R"(<div align="justify">x</div>)";
    QTest::newRow("center") << "<center>x</center>"
                            << R"(<div align="center">x</div>)";
    QTest::newRow("align on a cell")
        << "<table><tr><td style='text-align:right'>1</td></tr></table>"
        << R"(<table><tr><td align="right">1</td></tr></table>)";

    // Colours, in every syntax, on text, blocks, tables and cells.
    const std::pair<const char*, const char*> colours[] = {
        {"#ABC", "#aabbcc"},
        {"#1e88e5", "#1e88e5"},
        {"#11223380", "rgba(17,34,51,0.502)"},
        {"#f008", "rgba(255,0,0,0.533)"},
        {"rgb(255, 0, 0)", "#ff0000"},
        {"rgb(10%,20%,30%)", "#1a334d"},
        {"rgb(0 128 0 / 50%)", "rgba(0,128,0,0.502)"},
        {"rgba(0,0,255,.5)", "rgba(0,0,255,0.502)"},
        {"rgb(300,-5,0)", "#ff0000"},
        {"hsl(120, 100%, 25%)", "#008000"},
        {"hsla(0deg 100% 50% / 0.25)", "rgba(255,0,0,0.251)"},
        {"DarkOrange", "#ff8c00"},
        {"transparent", "rgba(0,0,0,0.000)"},
    };
    for (const auto& [given, canonical] : colours) {
        QTest::newRow(qPrintable(QStringLiteral("colour %1").arg(given)))
            << QStringLiteral(R"(<span style="color: %1">x</span>)").arg(given)
            << QStringLiteral(R"(<span style="color:%1">x</span>)").arg(canonical);
    }
    for (const char* notColour : {"url(/etc/passwd)", "expression(alert(1))", "#12345", "rgb(1,2)",
                                  "hsl(1,2,3)", "red !x", "rgb(1,2,3,4,5)", "nocolour"}) {
        QTest::newRow(qPrintable(QStringLiteral("no colour %1").arg(notColour)))
            << QStringLiteral(R"(<span style="color: %1">x</span>)").arg(notColour)
            << "<span>x</span>";
    }
    QTest::newRow("font colour in rgb()") << "<font color='rgb(0,0,255)'>x</font>"
                                          << R"(<font color="#0000ff">x</font>)";
    QTest::newRow("background of a paragraph")
        << R"(<p style="background-color:#FF0; color:navy">x</p>)"
        << R"(<p style="color:#000080;background-color:#ffff00">x</p>)";
    QTest::newRow("bgcolor of a table, a row and a cell")
        << "<table bgcolor=#eeeeee><tr bgcolor=silver><td bgcolor='#D9D9D9'>x</td></tr></table>"
        << R"(<table style="background-color:#eeeeee"><tr style="background-color:#c0c0c0">)"
           R"(<td style="background-color:#d9d9d9">x</td></tr></table>)";
    QTest::newRow("background shorthand with a picture")
        << R"_(<span style="background: #fff url(/etc/passwd)">x</span>)_"
        << "<span>x</span>";
}

void addFontRows() {
    // Fonts.
    const std::pair<const char*, const char*> sizes[] = {
        {"12pt", "16px"},    {"13px", "13px"},  {"2em", "32px"},   {"150%", "24px"},
        {"x-large", "24px"}, {"small", "13px"}, {"900px", "64px"}, {"1px", "8px"},
    };
    for (const auto& [given, canonical] : sizes) {
        QTest::newRow(qPrintable(QStringLiteral("font-size %1").arg(given)))
            << QStringLiteral(R"(<span style="font-size:%1">x</span>)").arg(given)
            << QStringLiteral(R"(<span style="font-size:%1">x</span>)").arg(canonical);
    }
    for (const char* notSize : {"-3px", "calc(10px)", "larger", "12", "1e9px"}) {
        QTest::newRow(qPrintable(QStringLiteral("no font-size %1").arg(notSize)))
            << QStringLiteral(R"(<span style="font-size:%1">x</span>)").arg(notSize)
            << "<span>x</span>";
    }
    QTest::newRow("font size in pixels over the attribute")
        << R"(<font size="7" style="font-size:10pt">x</font>)"
        << R"(<font style="font-size:13px">x</font>)";
    QTest::newRow("weight, style, decoration")
        << "<span style='font-weight:bold;font-style:oblique;text-decoration:underline "
           "overline line-through'>x</span>"
        << R"(<span style="font-weight:700;font-style:italic;)"
           R"(text-decoration:underline line-through">x</span>)";
    QTest::newRow("weight as a number, no decoration")
        << "<b style='font-weight:550;text-decoration:none'>x</b>"
        << R"(<b style="font-weight:600;text-decoration:none">x</b>)";
    QTest::newRow("blink is no decoration") << "<u style='text-decoration:blink'>x</u>"
                                            << "<u>x</u>";
    QTest::newRow("families: the first known one, generic")
        << R"(<span style="font-family: Wingdings, 'Times New Roman', serif">x</span>)"
        << R"(<span style="font-family:serif">x</span>)";
    QTest::newRow("font face") << R"(<font face="Courier New">x</font>)"
                               << R"(<font style="font-family:monospace">x</font>)";
    QTest::newRow("family that is no name")
        << R"_(<span style="font-family: url(x.ttf), &quot;a;b&quot;">x</span>)_"
        << "<span>x</span>";
}

void addElementRows() {
    // Elements.
    QTest::newRow("struck out") << "<strike>a</strike><del>b</del><s>c</s>"
                                << "<s>a</s><s>b</s><s>c</s>";
    QTest::newRow("inserted") << "<ins>a</ins>"
                              << "<u>a</u>";
    QTest::newRow("code") << "<tt>a</tt><kbd>b</kbd><code>c</code>"
                          << "<code>a</code><code>b</code><code>c</code>";
    QTest::newRow("mark") << "<mark>a</mark><mark style='background:#0f0'>b</mark>"
                          << R"(<span style="background-color:#ffff00">a</span>)"
                             R"(<span style="background-color:#00ff00">b</span>)";
    QTest::newRow("rule") << "a<hr size=3 width=50%>b<hr style='width:200px'>"
                          << R"(a<hr width="50%">b<hr width="200">)";
    QTest::newRow("quote") << "<blockquote cite='http://a.example/'>q</blockquote>"
                           << "<blockquote>q</blockquote>";
    QTest::newRow("preformatted: spaces and lines kept")
        << "<pre>\nL-V  09:00\r\n  S  09:00\n</pre>"
        << "<pre>L-V  09:00<br>  S  09:00<br></pre>";
    QTest::newRow("definitions") << "<dl><dt>a</dt><dd>b</dd></dl>"
                                 << "<dl><dt>a</dt><dd>b</dd></dl>";
    QTest::newRow("table sections: their rows")
        << "<table><thead bgcolor=red><tr><th>h</th></tr></thead><tbody><tr><td>a</td></tr>"
           "</tbody><tfoot><tr><td>f</td></tr></tfoot></table>"
        << "<table><tr><th>h</th></tr><tr><td>a</td></tr><tr><td>f</td></tr></table>";
    QTest::newRow("caption first: before the table")
        << "<table border=1><caption style='color:red'>Turnos</caption><tr><td>a</td></tr></table>"
        << R"(<div align="center" style="color:#ff0000">Turnos</div>)"
           R"(<table border="1"><tr><td>a</td></tr></table>)";
    QTest::newRow("col widths on the cells of their columns")
        << "<table><col width=120><col span=2 style='width:10%'><tr><td>a<td width=7>b<td>c"
           "<td>d</table>"
        << R"(<table><tr><td width="120">a</td><td width="7">b</td><td width="10%">c</td>)"
           R"(<td>d</td></tr></table>)";
    QTest::newRow("colgroup widths, its cols over them")
        << "<table><colgroup span=2 width=50></colgroup><colgroup width=9><col width=80>"
           "</colgroup><tr><td>a<td>b<td>c</table>"
        << R"(<table><tr><td width="50">a</td><td width="50">b</td><td width="80">c</td>)"
           R"(</tr></table>)";
    QTest::newRow("widths clamped")
        << "<table width=99999 style='width:150%'><tr><td width=0>a</td></tr></table>"
        << R"(<table width="100%"><tr><td>a</td></tr></table>)";
    QTest::newRow("picture size in the style")
        << R"(<img src="http://h.example/a.png" style="width:120px;height:12pt">)"
        << R"(<img src="http://h.example/a.png" width="120" height="16">)";
    QTest::newRow("link with formatting")
        << R"(<a href="https://a.example/" style="color:#f00;cursor:pointer">l</a>)"
        << R"(<a href="https://a.example/" style="color:#ff0000">l</a>)";
}
} // namespace

// What survives of each element and attribute of the formatting, and in what canonical form.
void TestNoticeMarkup::formatting_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("rebuilt");

    addAlignmentAndColourRows();
    addFontRows();
    addElementRows();
}

void TestNoticeMarkup::formatting() {
    QFETCH(QString, markup);
    QFETCH(QString, rebuilt);
    const notice_markup::RebuiltMessage notice = rebuild(markup);
    QVERIFY(!notice.cut);
    QCOMPARE(notice.html, rebuilt);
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
    const notice_markup::RebuiltMessage notice = rebuild(markup);
    QVERIFY(!notice.cut);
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

// Each budget: just within it the markup is rebuilt whole, one step past it the formatted part
// ends there.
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
    // A character weighs once more the first time in its font: Qt loads its glyph.
    const qint64 letters = kMaxLayoutWeight - kGlyphWeight;
    QTest::newRow("text") << QString(letters, u'a') << QString(letters + 1, u'a');
    QString alphabet;
    for (char16_t c = 0x100; c < 0x200; ++c)
        alphabet += QChar(c);
    const qint64 beforeAlphabet = letters - alphabet.size() * (1 + kGlyphWeight);
    QTest::newRow("characters new to their font")
        << QString(beforeAlphabet, u'a') + alphabet << QString(beforeAlphabet + 1, u'a') + alphabet;
    // A letter of another script than the one before it also begins a run of its own.
    const qint64 beforeArabic = letters - (kComplexCharWeight + kFontWeight + kScriptWeight +
                                           kGlyphWeight + kScriptChangeWeight);
    QTest::newRow("a script new to the notice") << QString(beforeArabic, u'a') + QChar(0x0628)
                                                << QString(beforeArabic + 1, u'a') + QChar(0x0628);
    // Each font that text is set in weighs: every size and weight here is another one.
    auto fonts = [](int count) {
        QString markup;
        for (int i = 0; i < count; ++i)
            markup += QStringLiteral("<span style='font-size:%1px;font-weight:%2'>x</span>")
                          .arg(notice_styles::kMinFontPx + i % 57)
                          .arg(100 * (1 + i / 57));
        return markup;
    };
    const qint64 styledSpan = kInlineWeight + 2 * kPropertyWeight + kFontWeight + kGlyphWeight + 1;
    QTest::newRow("fonts") << fonts(int(kMaxLayoutWeight / styledSpan))
                           << fonts(int(kMaxLayoutWeight / styledSpan) + 1);
    // A family new to the notice weighs on top of its font.
    QString families;
    for (const char* family : {"serif", "sans-serif", "monospace", "cursive", "fantasy"})
        families += QStringLiteral("<span style='font-family:%1'>x</span>").arg(family);
    const qint64 familySpan =
        kInlineWeight + kPropertyWeight + kFontWeight + kFamilyWeight + kGlyphWeight + 1;
    const qint64 beforeFamilies = letters - 5 * familySpan;
    QTest::newRow("font families")
        << families + QString(beforeFamilies, u'a') << families + QString(beforeFamilies + 1, u'a');
    // Arabic text is set in a font of its own, in a script of its own, which weigh once.
    const qint64 arabic =
        (kMaxLayoutWeight - kFontWeight - kScriptWeight - kGlyphWeight) / kComplexCharWeight;
    QTest::newRow("characters from U+0300 on")
        << QString(arabic, QChar(0x0628)) << QString(arabic + 1, QChar(0x0628));
    // The service's zero-width spaces weigh as they cost Qt, unlike the ones the rebuild adds.
    const qint64 spaces = (kMaxLayoutWeight - kGlyphWeight) / kComplexCharWeight;
    QTest::newRow("zero-width spaces")
        << QString(spaces, QChar(0x200b)) << QString(spaces + 1, QChar(0x200b));
    // Text in a table counts several times over, and the table, its row and its cell count too.
    const qint64 inTable =
        (kMaxLayoutWeight - (2 * kBlockWeight + kCellWeight) - kGlyphWeight) / layoutFactor(1);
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
    const notice_markup::RebuiltMessage kept = rebuild(within);
    QVERIFY(!kept.cut);
    QVERIFY(!kept.html.isEmpty());
    const notice_markup::RebuiltMessage cut = rebuild(past);
    QVERIFY(cut.cut);
    // The part before the element or character that passes the budget keeps its formatting.
    QVERIFY(cut.html.startsWith(kept.html.left(kept.html.indexOf(u'>') + 1)));
}

// Past the budget, the formatted part that fits is kept and closed, and the rest follows as plain
// text: its words, a line break where a block ends, no markup, no picture.
void TestNoticeMarkup::theFormattedPartThatFitsIsKept_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("rebuilt");

    using namespace notice_markup;
    const QString open12 = repeated(QStringLiteral("<b>"), kMaxDepth);
    const QString close12 = repeated(QStringLiteral("</b>"), kMaxDepth);
    QTest::newRow("depth") << open12 + "<b>x <i>y</i></b>" << open12 + close12 + "<p>x y</p>";
    QTest::newRow("tables in tables")
        << "<p align=center>Turnos</p>" + nestedTables(kMaxTableNesting + 1, "x")
        << R"(<p align="center">Turnos</p>)" +
               nestedTables(kMaxTableNesting, {}).replace(u'x', QString()) + "<p>x</p>";
    const QString deep = repeated(QStringLiteral("<div>"), kMaxDepth);
    QTest::newRow("blocks and pictures after the cut")
        << deep + "<div><p>Uno <b>y</b>\n  dos</p><script>alert(1)</script><img "
                  "src=\"http://a.example/1.png\"><ul><li>tres &amp; cuatro<li>cinco</ul>"
        << deep + repeated(QStringLiteral("</div>"), kMaxDepth) +
               "<p>Uno y dos<br>tres &amp; cuatro<br>cinco</p>";
    const QString row = QStringLiteral("<tr><td>08:00</td><td>Ana</td></tr>");
    const int rows = 2000;
    QString table = "<table border=1>" + repeated(row, rows) + "</table><p>Fin</p>";
    QTest::newRow("a long table, its first rows") << table << QString();
}

void TestNoticeMarkup::theFormattedPartThatFitsIsKept() {
    QFETCH(QString, markup);
    QFETCH(QString, rebuilt);
    const notice_markup::RebuiltMessage notice = rebuild(markup);
    QVERIFY(notice.cut);
    QVERIFY(notice.pictures.isEmpty() || !markup.contains(QStringLiteral("<img")));
    if (!rebuilt.isEmpty()) {
        QCOMPARE(notice.html, rebuilt);
        return;
    }
    // A table cut between its rows: the rows that fit, closed, then the rest as text.
    const qsizetype end = notice.html.indexOf(QStringLiteral("</table>"));
    QVERIFY(end > 0);
    QVERIFY(notice.html.left(end).count(QStringLiteral("<tr>")) > 10);
    QVERIFY(notice.html.mid(end).startsWith(QStringLiteral("</table><p>")));
    QVERIFY(notice.html.endsWith(QStringLiteral("</p>")));
    QVERIFY(!notice.html.mid(end + 8).contains(QStringLiteral("<td")));
}

void TestNoticeMarkup::plainTextPastTheBudget() {
    // A text of 1 MiB is cut at the budget.
    const notice_markup::RebuiltMessage huge = rebuild(QString(1 << 20, u'a'));
    QVERIFY(huge.cut);
    QVERIFY(huge.html.endsWith(QStringLiteral("…</p>")));
    // As is 1 MiB of the service's zero-width spaces.
    const notice_markup::RebuiltMessage invisible = rebuild(QString(1 << 20, QChar(0x200b)));
    QVERIFY(invisible.cut);
    QVERIFY(invisible.html.endsWith(QStringLiteral("…</p>")));
    QVERIFY(invisible.html.size() < 2 * notice_markup::kMaxLayoutWeight);
    // The plain text weighs its scripts and fonts as the formatted part does: a letter of each of
    // twelve scripts past the budget is cut after the few that fit.
    QString scripts;
    for (char16_t c :
         {0x3b1, 0x430, 0x5d0, 0x628, 0x915, 0xe01, 0x10d0, 0x1200, 0x6f22, 0xac00, 0x531, 0xb95})
        scripts += QStringLiteral(" ") + QChar(c);
    const notice_markup::RebuiltMessage mixed =
        rebuild(QString(notice_markup::kMaxLayoutWeight, u'a') + scripts);
    QVERIFY(mixed.cut);
    const qsizetype shown =
        std::count_if(mixed.html.begin(), mixed.html.end(),
                      [&scripts](QChar c) { return c != u' ' && scripts.contains(c); });
    QVERIFY2(shown <= notice_markup::kMinPlainWeight /
                              (notice_markup::kFontWeight + notice_markup::kScriptWeight) +
                          2, // the last one that passes, and the ellipsis
             qPrintable(QString::number(shown)));
}

QTEST_GUILESS_MAIN(TestNoticeMarkup)
#include "tst_notice_markup.moc"
