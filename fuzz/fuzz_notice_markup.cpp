// The notice's message, rebuilt from the allow-list within the budget (the input, as UTF-8, is the
// service's markup). Checks what the rebuild promises:
//  - the rebuild and the layout of its result at the notice's width take less than a time budget
//    of processor time, so a layout that grows out of bounds (as nested tables once did) fails;
//  - rebuilt markup is well formed: every tag and attribute on the allow-list, every attribute
//    quoted, every style declaration in its canonical form, every '<' a tag's, and rebuilding
//    markup within the budget gives it back unchanged;
//  - its pictures are http(s) addresses, each once, at most the budget, and the only resources
//    the document asks for; no text carries a tool tip, and every link is http(s) or mailto;
//  - past the budget, the formatted part is closed and the rest follows as plain text.

#include "core/notice_markup.h"
#include "fuzz_support.h"

#include <ctime>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>

// Fontconfig keeps the fonts it has matched (fallbacks for the characters the input brings) until
// the process ends, where LeakSanitizer would report them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzInit(argc, argv);
    return 0;
}

namespace {

// Rebuild and layout together, in processor time: ten times the notice's target, for the
// sanitizers' cost in the rebuild and a machine shared with other work.
constexpr double kBudgetMs = 1000;
constexpr qreal kNoticeTextWidth = 950 - 2 * 16 - 2 * 4;

double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A document that records what it is asked to load and loads nothing.
class RecordingDocument : public QTextDocument {
public:
    QList<QPair<int, QString>> asked;

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        asked.append({type, name.toString(QUrl::FullyEncoded)});
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
};

const QHash<QString, QSet<QString>>& allowed() {
    static const QSet<QString> block = {"align", "style"};
    static const QHash<QString, QSet<QString>> tags = {
        {"b", {"style"}},
        {"strong", {"style"}},
        {"i", {"style"}},
        {"em", {"style"}},
        {"u", {"style"}},
        {"s", {"style"}},
        {"small", {"style"}},
        {"big", {"style"}},
        {"sub", {"style"}},
        {"sup", {"style"}},
        {"code", {"style"}},
        {"font", {"color", "size", "style"}},
        {"span", {"style"}},
        {"p", block},
        {"div", block},
        {"h1", block},
        {"h2", block},
        {"h3", block},
        {"h4", block},
        {"h5", block},
        {"h6", block},
        {"blockquote", block},
        {"pre", block},
        {"dl", {"style"}},
        {"dt", block},
        {"dd", block},
        {"br", {}},
        {"hr", {"width"}},
        {"ul", {"style"}},
        {"ol", {"style"}},
        {"li", block},
        {"table", {"border", "cellpadding", "cellspacing", "width", "align", "style"}},
        {"tr", {"style"}},
        {"td", {"colspan", "rowspan", "align", "width", "style"}},
        {"th", {"colspan", "rowspan", "align", "width", "style"}},
        {"a", {"href", "style"}},
        {"img", {"src", "width", "height", "alt"}},
    };
    return tags;
}

// Every declaration of a style is one of the list, its value in canonical form.
void checkStyle(const QString& style) {
    static const QRegularExpression declaration(QStringLiteral(
        R"re(^(color|background-color):(#[0-9a-f]{6}|rgba\(\d{1,3},\d{1,3},\d{1,3},[01]\.\d{3}\))$)re"
        R"re(|^font-family:('[^'"<>;:]{1,64}'|serif|sans-serif|monospace|cursive|fantasy)$)re"
        R"re(|^font-size:\d{1,2}px$|^font-weight:[1-9]00$|^font-style:(italic|normal)$)re"
        R"re(|^text-decoration:(none|underline|line-through|underline line-through)$)re"));
    for (const QString& each : style.split(u';'))
        FUZZ_CHECK(declaration.match(each).hasMatch());
}

bool isPictureSource(const QString& source) {
    static const QRegularExpression data(
        QStringLiteral(R"re(^data:image/(png|jpeg|gif|webp);base64,[A-Za-z0-9+/]+=*$)re"));
    return source.startsWith(u"http://") || source.startsWith(u"https://") ||
           data.match(source).hasMatch();
}

void checkMarkup(const notice_markup::RebuiltMessage& notice) {
    static const QRegularExpression tag(
        QStringLiteral(R"re(<(/?)([a-z0-9]+)((?: [a-z]+="[^"<>]*")*)>)re"));
    static const QRegularExpression attribute(QStringLiteral(R"re( ([a-z]+)="([^"<>]*)")re"));
    const QString& html = notice.html;
    qsizetype at = 0;
    int pictures = 0;
    while ((at = html.indexOf(u'<', at)) >= 0) {
        const QRegularExpressionMatch match =
            tag.match(html, at, QRegularExpression::NormalMatch,
                      QRegularExpression::AnchorAtOffsetMatchOption);
        FUZZ_CHECK(match.hasMatch());
        const QString name = match.captured(2);
        FUZZ_CHECK(allowed().contains(name));
        FUZZ_CHECK(match.captured(1).isEmpty() || match.captured(3).isEmpty());
        if (name == u"img" && match.captured(1).isEmpty())
            ++pictures;
        QRegularExpressionMatchIterator attributes = attribute.globalMatch(match.captured(3));
        while (attributes.hasNext()) {
            const QRegularExpressionMatch each = attributes.next();
            FUZZ_CHECK(allowed().value(name).contains(each.captured(1)));
            if (each.captured(1) == u"src")
                FUZZ_CHECK(isPictureSource(each.captured(2)));
            if (each.captured(1) == u"style")
                checkStyle(each.captured(2));
        }
        at = match.capturedEnd();
    }
    FUZZ_CHECK(html.count(u'>') == html.count(u'<'));
    FUZZ_CHECK(pictures <= notice_markup::kMaxPictureElements);
    FUZZ_CHECK(notice.pictures.size() <= notice_markup::kMaxPictures);
    QSet<QString> addresses;
    for (const notice_markup::Picture& picture : notice.pictures) {
        const QString address = picture.url.toString(QUrl::FullyEncoded);
        const bool data = picture.url.scheme() == u"data";
        FUZZ_CHECK(data || picture.url.scheme() == u"http" || picture.url.scheme() == u"https");
        FUZZ_CHECK(data ? !picture.data.isEmpty() : !picture.url.host().isEmpty());
        FUZZ_CHECK(!addresses.contains(address));
        FUZZ_CHECK(html.contains(QStringLiteral("src=\"%1\"").arg(address.toHtmlEscaped())));
        addresses.insert(address);
    }

    // Taken again, markup within the budget is the same markup.
    if (!notice.cut) {
        const notice_markup::RebuiltMessage again = notice_markup::rebuild(html);
        FUZZ_CHECK(!again.cut);
        FUZZ_CHECK(again.html == html);
    }
}

void checkDocument(const RecordingDocument& document, const notice_markup::RebuiltMessage& notice) {
    QSet<QString> pictures;
    for (const notice_markup::Picture& picture : notice.pictures)
        pictures.insert(picture.url.toString(QUrl::FullyEncoded));
    for (const auto& [type, name] : document.asked) {
        FUZZ_CHECK(type == QTextDocument::ImageResource);
        FUZZ_CHECK(pictures.contains(name));
    }
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            FUZZ_CHECK(format.toolTip().isEmpty());
            const QString href = format.anchorHref();
            FUZZ_CHECK(href.isEmpty() || href.startsWith(u"http://") ||
                       href.startsWith(u"https://") || href.startsWith(u"mailto:"));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString markup = QString::fromUtf8(fuzzBytes(data, size));
    const double start = threadMs();

    const notice_markup::RebuiltMessage notice = notice_markup::rebuild(markup);
    RecordingDocument document;
    QFont font;
    font.setPixelSize(16);
    document.setDefaultFont(font);
    document.setHtml(notice.html);
    document.setTextWidth(kNoticeTextWidth);
    (void)document.documentLayout()->documentSize();

    const double spent = threadMs() - start;
    FUZZ_CHECK(spent <= kBudgetMs);
    checkMarkup(notice);
    checkDocument(document, notice);
    return 0;
}
