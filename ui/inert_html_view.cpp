#include "inert_html_view.h"

#include "core/image_loader.h"

#include <cmath>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <utility>

void InertTextDocument::setPicture(const QUrl& url, const QImage& image) {
    m_pictures.insert(url.toString(QUrl::FullyEncoded), image);
}

QVariant InertTextDocument::loadResource(int type, const QUrl& name) {
    // An answer the document cannot use would make Qt read the file itself: a picture, a blank
    // dot or an empty sheet leave it nothing to look for.
    if (type == QTextDocument::ImageResource) {
        const auto found = m_pictures.constFind(name.toString(QUrl::FullyEncoded));
        if (found != m_pictures.constEnd())
            return *found;
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString();
    return QByteArray();
}

InertHtmlView::InertHtmlView(ImageLoader& images, QWidget* parent)
    : QTextEdit(parent), m_images(images) {
    setDocument(new InertTextDocument(this));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &InertHtmlView::fitHeight);
}

// The font families a notice may name, by their lower-case names; read once.
const notice_markup::Families& InertHtmlView::installedFamilies() {
    static const notice_markup::Families families = [] {
        notice_markup::Families all;
        for (const QString& family : QFontDatabase::families())
            all.insert(family.toLower(), family);
        return all;
    }();
    return families;
}

InertTextDocument* InertHtmlView::inertDocument() const {
    return static_cast<InertTextDocument*>(document());
}

void InertHtmlView::setFragment(const QString& html) {
    ++m_generation;
    m_queue.clear();
    inertDocument()->clearPictures();
    const notice_markup::RebuiltMessage notice = notice_markup::rebuild(html, installedFamilies());
    m_cut = notice.cut;
    m_pending = notice.pictures;
    document()->setDefaultFont(font());
    // The document is laid out whole once, at the width the view is given (its first resize
    // fits the height): Qt lays a paragraph out whole, and a view not given its width yet has a
    // narrow default, at which a long message's layout would only be done again. Until then the
    // markup waits.
    if (!testAttribute(Qt::WA_Resized)) {
        m_waitingMarkup = notice.html;
        clear();
        return;
    }
    m_waitingMarkup.reset();
    showMarkup(notice.html);
}

void InertHtmlView::showMarkup(const QString& markup) {
    setHtml(markup);
    setAccessibleDescription(document()->toPlainText());
    fitHeight();
    if (isVisible())
        QTimer::singleShot(0, this, &InertHtmlView::loadPictures);
}

void InertHtmlView::loadPictures() {
    if (m_pending.isEmpty())
        return;
    m_queue = std::exchange(m_pending, {});
    // The width the text has: a picture is shown no wider, or at the width its markup gives.
    m_available = qMax(1, viewport()->width() - 2 * int(std::ceil(document()->documentMargin())));
    m_pixelShare = kMaxPicturePixels / m_queue.size();
    loadNextPicture(m_generation);
}

// One picture at a time, each once the one before has arrived: however many pictures a message
// names, no more than one answer of the image size limit is held at once.
void InertHtmlView::loadNextPicture(int generation) {
    if (generation != m_generation || m_queue.isEmpty())
        return;
    const notice_markup::Picture picture = m_queue.takeFirst();
    const int width = picture.width > 0 ? qMin(picture.width, m_available) : m_available;
    const QUrl url = picture.url;
    auto arrived = [this, generation, url](QImage image) {
        if (generation != m_generation)
            return;
        if (!image.isNull()) {
            inertDocument()->setPicture(url, image);
            relayoutSoon();
        }
        emit pictureLoaded(url, !image.isNull());
        loadNextPicture(generation);
    };
    if (picture.data.isEmpty())
        m_images.load(url, width, this, arrived, m_pixelShare);
    else
        m_images.decode(picture.data, width, this, arrived, m_pixelShare);
}

// Pictures arriving together cost one layout.
void InertHtmlView::relayoutSoon() {
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutQueued = false;
        document()->markContentsDirty(0, document()->characterCount());
        viewport()->update();
    });
}

// No tool tip and no "what's this", from the markup or otherwise: Qt would show a tool tip as
// rich text, which loads the files that its pictures name.
namespace {
// Takes a tool tip or "what's this" request, so that nothing shows it; false for any other event.
bool swallowedHelp(QEvent* event) {
    switch (event->type()) {
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis:
        event->accept();
        return true;
    default:
        return false;
    }
}
} // namespace

bool InertHtmlView::event(QEvent* event) {
    return swallowedHelp(event) || QTextEdit::event(event);
}

bool InertHtmlView::viewportEvent(QEvent* event) {
    return swallowedHelp(event) || QTextEdit::viewportEvent(event);
}

void InertHtmlView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    if (m_waitingMarkup)
        showMarkup(*std::exchange(m_waitingMarkup, std::nullopt));
    else
        fitHeight();
}

void InertHtmlView::showEvent(QShowEvent* event) {
    QTextEdit::showEvent(event);
    // Once shown, the view has the width its layout gives it.
    if (!m_pending.isEmpty())
        QTimer::singleShot(0, this, &InertHtmlView::loadPictures);
}

void InertHtmlView::fitHeight() {
    const int height = int(std::ceil(document()->size().height())) + contentsMargins().top() +
                       contentsMargins().bottom();
    if (height != this->height())
        setFixedHeight(height);
    verticalScrollBar()->setValue(0);
}
