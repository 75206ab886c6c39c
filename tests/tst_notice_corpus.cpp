// Notices as a company's staff write them (an announcement from a rich-text editor, a shift table
// pasted from a spreadsheet, an e-mail with its signature picture, a list of rules), rebuilt from
// the allow-list: the formatting each must keep, read from the document Qt builds of the rebuilt
// markup; and beside them hostile ones, which keep their text and lose what is not on the list.

#include "core/notice_markup.h"
#include "test_pictures.h"

#include <memory>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace {

// A document that loads nothing, as the notice's view.
class QuietDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// The rebuilt notice in a document.
std::unique_ptr<QTextDocument> documentOf(const QString& markup) {
    const notice_markup::RebuiltMessage notice = notice_markup::rebuild(markup);
    auto document = std::make_unique<QuietDocument>();
    document->setHtml(notice.html);
    return document;
}

// The format of the text at the first place `text` is found.
QTextCharFormat formatAt(const QTextDocument& document, const QString& text) {
    QTextCursor found = document.find(text, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return {};
    QTextCursor at(found);
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

QTextBlockFormat blockAt(const QTextDocument& document, const QString& text) {
    return document.find(text, 0, QTextDocument::FindCaseSensitively).block().blockFormat();
}

// Left, right, centred or justified, whatever the direction.
Qt::Alignment horizontal(const QTextBlockFormat& format) {
    return format.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
}

QTextTable* firstTable(const QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (QTextTable* table = QTextCursor(block).currentTable())
            return table;
    return nullptr;
}

} // namespace

class TestNoticeCorpus : public QObject {
    Q_OBJECT

private slots:
    void announcementFromAnEditor();
    void shiftTableFromASpreadsheet();
    void emailWithASignaturePicture();
    void rulesList();
    void aLargeShiftTableStaysATable();
    void hostileNotices_data();
    void hostileNotices();
};

void TestNoticeCorpus::announcementFromAnEditor() {
    const QString markup = QStringLiteral(
        R"(<h2 style="text-align: center;"><span style="color: #e03e2d;">Cierre por )"
        R"(inventario</span></h2>)"
        "\n"
        R"(<p style="text-align: justify;">Les informamos que el <strong>s&aacute;bado )"
        R"(14</strong> la tienda permanecer&aacute; cerrada. El personal de almac&eacute;n )"
        R"(se presenta a las <span style="background-color: #fbeeb8;">7:00 a.m.</span></p>)"
        "\n"
        R"(<p><span style="font-size: 14pt; font-family: arial, helvetica, sans-serif;">)"
        R"(Gracias por su apoyo.</span></p>)"
        "\n"
        R"(<p style="text-align: right;"><em>Recursos Humanos</em></p>)");
    const auto document = documentOf(markup);
    QCOMPARE(horizontal(blockAt(*document, "Cierre")), Qt::AlignHCenter);
    QCOMPARE(formatAt(*document, "Cierre").foreground().color(), QColor(0xe0, 0x3e, 0x2d));
    QCOMPARE(horizontal(blockAt(*document, "Les informamos")), Qt::AlignJustify);
    QCOMPARE(formatAt(*document, QStringLiteral("sábado")).fontWeight(), QFont::Bold);
    QCOMPARE(formatAt(*document, "7:00").background().color(), QColor(0xfb, 0xee, 0xb8));
    const QTextCharFormat thanks = formatAt(*document, "Gracias");
    QCOMPARE(thanks.property(QTextFormat::FontPixelSize).toInt(), 19);
    QCOMPARE(thanks.fontFamilies().toStringList(), QStringList{"sans-serif"});
    QCOMPARE(horizontal(blockAt(*document, "Recursos")), Qt::AlignRight);
    QVERIFY(formatAt(*document, "Recursos").fontItalic());
}

void TestNoticeCorpus::shiftTableFromASpreadsheet() {
    const QString markup = QStringLiteral(
        "<table border=0 cellpadding=0 cellspacing=0 width=320 "
        "style='border-collapse:collapse;width:240pt'>\n"
        " <col width=128 style='mso-width-source:userset;width:96pt'>\n"
        " <col width=64 span=3 style='width:48pt'>\n"
        " <tr height=20 style='height:15.0pt'>\n"
        "  <td height=20 class=xl65 width=128 style='height:15.0pt;width:96pt;"
        "background:#D9E1F2;mso-pattern:black none;font-weight:700'>Empleado</td>\n"
        "  <td class=xl65 style='background:#D9E1F2;font-weight:700'>Lun</td>\n"
        "  <td class=xl65 style='background:#D9E1F2;font-weight:700'>Mar</td>\n"
        "  <td class=xl65 style='background:#D9E1F2;font-weight:700'>Mi&eacute;</td>\n"
        " </tr>\n"
        " <tr height=20 style='height:15.0pt'>\n"
        "  <td height=20 style='height:15.0pt'>Ana L&oacute;pez</td>\n"
        "  <td align=center style='background:#C6EFCE;color:#006100'>M</td>\n"
        "  <td align=center style='background:#FFC7CE;color:#9C0006'>D</td>\n"
        "  <td align=center bgcolor=\"#FFEB9C\">T</td>\n"
        " </tr>\n"
        "</table>");
    const auto document = documentOf(markup);
    QTextTable* table = firstTable(*document);
    QVERIFY(table);
    QCOMPARE(table->columns(), 4);
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->format().width(), QTextLength(QTextLength::FixedLength, 320));
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QCOMPARE(widths.size(), 4);
    QCOMPARE(widths.at(0), QTextLength(QTextLength::FixedLength, 128));
    QCOMPARE(widths.at(1), QTextLength(QTextLength::FixedLength, 64));
    QCOMPARE(table->cellAt(0, 0).format().background().color(), QColor(0xd9, 0xe1, 0xf2));
    QCOMPARE(formatAt(*document, "Empleado").fontWeight(), QFont::Bold);
    QCOMPARE(table->cellAt(1, 1).format().background().color(), QColor(0xc6, 0xef, 0xce));
    QTextCursor shiftText = table->cellAt(1, 1).firstCursorPosition();
    shiftText.movePosition(QTextCursor::NextCharacter);
    QCOMPARE(shiftText.charFormat().foreground().color(), QColor(0x00, 0x61, 0x00));
    QCOMPARE(table->cellAt(1, 2).format().background().color(), QColor(0xff, 0xc7, 0xce));
    QCOMPARE(table->cellAt(1, 3).format().background().color(), QColor(0xff, 0xeb, 0x9c));
    const QTextBlock shift = table->cellAt(1, 1).firstCursorPosition().block();
    QCOMPARE(horizontal(shift.blockFormat()), Qt::AlignHCenter);
}

void TestNoticeCorpus::emailWithASignaturePicture() {
    const QByteArray logo = test_pictures::encoded({96, 32}, "PNG", QColor(0x1f, 0x38, 0x64));
    const QString markup =
        QStringLiteral(
            R"(<div dir="ltr"><div>Buenos d&iacute;as equipo,</div><div><br></div>)"
            R"(<div>Recuerden registrar su <b>salida</b> antes de las 18:00.</div><div><br>)"
            R"(</div>-- <br><div dir="ltr" class="gmail_signature"><table cellpadding="0" )"
            R"(cellspacing="0"><tr><td><img src="data:image/jpeg;base64,%1" width="96" )"
            R"(height="32" alt="Logo"></td><td style="padding-left:8px"><font face="Arial" )"
            R"(color="#1F3864" size="2"><b>Mar&iacute;a P&eacute;rez</b><br>Gerente de )"
            R"(tienda</font></td></tr></table></div></div>)")
            .arg(QString::fromLatin1(logo.toBase64()));
    const notice_markup::RebuiltMessage notice = notice_markup::rebuild(markup);
    QVERIFY(!notice.cut);
    // The picture is named by its bytes' own format, and handed over with them.
    QCOMPARE(notice.pictures.size(), 1);
    const notice_markup::Picture& picture = notice.pictures.first();
    QCOMPARE(picture.data, logo);
    QCOMPARE(picture.width, 96);
    QCOMPARE(picture.url.scheme(), QStringLiteral("data"));
    QVERIFY(picture.url.toString().startsWith(QStringLiteral("data:image/png;base64,iVBOR")));

    QuietDocument document;
    document.setHtml(notice.html);
    const QTextCursor found = document.find(QString(QChar::ObjectReplacementCharacter));
    QVERIFY(!found.isNull());
    QTextCursor at(&document);
    at.setPosition(found.selectionEnd());
    const QTextImageFormat shown = at.charFormat().toImageFormat();
    QCOMPARE(shown.name(), picture.url.toString());
    QCOMPARE(shown.width(), 96.0);
    QCOMPARE(shown.height(), 32.0);
    QCOMPARE(formatAt(document, QStringLiteral("María")).foreground().color(),
             QColor(0x1f, 0x38, 0x64));
    QCOMPARE(formatAt(document, QStringLiteral("María")).fontFamilies().toStringList(),
             QStringList{"sans-serif"});
    QCOMPARE(formatAt(document, "salida").fontWeight(), QFont::Bold);
}

void TestNoticeCorpus::rulesList() {
    const QString markup = QStringLiteral(
        "<p><b><u>Reglamento de asistencia</u></b></p>\n"
        "<ol>\n<li>Registrar <span style=\"color:red\">entrada y salida</span> cada "
        "d&iacute;a.</li>\n<li>Un retardo de m&aacute;s de <s>10</s> <ins>15</ins> minutos "
        "cuenta como falta.</li>\n<li>Usar el uniforme completo.</li>\n</ol>\n<hr>\n"
        "<pre>Horario:  L-V  09:00-18:00\n          S    09:00-14:00</pre>\n"
        "<blockquote>Cualquier duda, acudir a <mark>Recursos Humanos</mark>.</blockquote>");
    const auto document = documentOf(markup);
    QVERIFY(formatAt(*document, "Reglamento").fontUnderline());
    QTextList* list = document->find("Registrar").block().textList();
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(formatAt(*document, "entrada").foreground().color(), QColor(Qt::red));
    QVERIFY(formatAt(*document, "10").fontStrikeOut());
    QVERIFY(formatAt(*document, "15").fontUnderline());
    // The preformatted lines keep their spaces, each its own line, in a fixed-pitch font.
    const QString text = document->toPlainText();
    QVERIFY(text.contains(QStringLiteral("Horario:  L-V  09:00-18:00")));
    QVERIFY(text.contains(QStringLiteral("\n          S    09:00-14:00")) ||
            text.contains(QStringLiteral("\u2028          S    09:00-14:00")));
    QVERIFY(formatAt(*document, "Horario").fontFixedPitch() ||
            formatAt(*document, "Horario").fontFamilies().toStringList().contains("monospace"));
    bool ruled = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        ruled = ruled ||
                block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
    QVERIFY(ruled);
    QVERIFY(blockAt(*document, "Cualquier").leftMargin() > 0);
    QCOMPARE(formatAt(*document, "Recursos").background().color(), QColor(Qt::yellow));
}

// A shift table of ten columns and two hundred rows of short text is shown as a table.
void TestNoticeCorpus::aLargeShiftTableStaysATable() {
    QString markup = QStringLiteral("<table border=1><tr>");
    for (int column = 0; column < 10; ++column)
        markup += QStringLiteral("<th bgcolor=#D9E1F2>D%1</th>").arg(column);
    markup += QStringLiteral("</tr>");
    for (int row = 0; row < 200; ++row) {
        markup += QStringLiteral("<tr><td>Empleado %1</td>").arg(row);
        for (int column = 1; column < 10; ++column)
            markup += QStringLiteral("<td align=center>08-16</td>");
        markup += QStringLiteral("</tr>");
    }
    markup += QStringLiteral("</table>");
    const notice_markup::RebuiltMessage notice = notice_markup::rebuild(markup);
    QVERIFY(!notice.cut);
    QuietDocument document;
    document.setHtml(notice.html);
    QTextTable* table = firstTable(document);
    QVERIFY(table);
    QCOMPARE(table->rows(), 201);
    QCOMPARE(table->columns(), 10);
}

void TestNoticeCorpus::hostileNotices_data() {
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("text"); // the document's text
    QTest::addColumn<QString>("rebuilt");

    QTest::newRow("style properties off the list")
        << R"_(<p style="background:url(/etc/passwd);position:fixed;color:red">Aviso</p>)_"
        << "Aviso"
        << R"(<p style="color:#ff0000">Aviso</p>)";
    QTest::newRow("style with markup in it")
        << R"(<span style="color:red&quot;><img src=x>">Aviso</span>)"
        << "Aviso"
        << "<span>Aviso</span>";
    QTest::newRow("a data picture that is an svg")
        << QStringLiteral(R"(Aviso<img src="data:image/png;base64,%1">)")
               .arg(QString::fromLatin1(
                   QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>").toBase64()))
        << "Aviso"
        << "Aviso";
    QTest::newRow("a data page") << R"(<img src="data:text/html;base64,PHNjcmlwdD4=">Aviso)"
                                 << "Aviso"
                                 << "Aviso";
    QTest::newRow("a font size past the range")
        << R"(<span style="font-size:100000px">Aviso</span>)"
        << "Aviso"
        << R"(<span style="font-size:64px">Aviso</span>)";
    QTest::newRow("a family that names a file")
        << R"_(<font face="/usr/share/fonts/x.ttf">Aviso</font>)_"
        << "Aviso"
        << "<font>Aviso</font>";
    QTest::newRow("a table width that would reach far")
        << "<table width=9999999><tr><td width=-5>Aviso</td></tr></table>"
        << "Aviso"
        << R"(<table width="4096"><tr><td>Aviso</td></tr></table>)";
}

void TestNoticeCorpus::hostileNotices() {
    QFETCH(QString, markup);
    QFETCH(QString, text);
    QFETCH(QString, rebuilt);
    const notice_markup::RebuiltMessage notice = notice_markup::rebuild(markup);
    QCOMPARE(notice.html, rebuilt);
    QVERIFY(notice.pictures.isEmpty());
    QuietDocument document;
    document.setHtml(notice.html);
    QCOMPARE(document.toPlainText().trimmed(), text);
}

QTEST_MAIN(TestNoticeCorpus)
#include "tst_notice_corpus.moc"
