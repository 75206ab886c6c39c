#include "inert_html_view.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QScrollBar>

QVariant InertTextDocument::loadResource(int type, const QUrl&) {
    // An answer the document cannot use would make Qt read the file itself: a blank dot and an
    // empty sheet leave it nothing to look for.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    if (type == QTextDocument::StyleSheetResource)
        return QString();
    return QByteArray();
}

InertHtmlView::InertHtmlView(QWidget* parent) : QTextEdit(parent) {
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

void InertHtmlView::setFragment(const QString& html) {
    document()->setDefaultFont(font());
    setHtml(html);
    setAccessibleDescription(document()->toPlainText());
    fitHeight();
}

void InertHtmlView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    fitHeight();
}

void InertHtmlView::fitHeight() {
    const int height = int(std::ceil(document()->size().height())) + contentsMargins().top() +
                       contentsMargins().bottom();
    if (height != this->height())
        setFixedHeight(height);
    verticalScrollBar()->setValue(0);
}
