#pragma once

#include "core/notice_markup.h"

#include <optional>
#include <QHash>
#include <QImage>
#include <QList>
#include <QTextDocument>
#include <QTextEdit>

class ImageLoader;

// A text document that opens nothing by itself: no file, no address, no resource of the app. A
// picture it names is the one handed to it with setPicture, once that has arrived, and a blank
// dot until then (for ever, for an address never handed); every style sheet it links is empty.
class InertTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

    void setPicture(const QUrl& url, const QImage& image);
    void clearPictures() { m_pictures.clear(); }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QHash<QString, QImage> m_pictures;
};

// Shows the notice's message, an HTML fragment from the service: rebuilt from the allow-list
// (notice_markup) and rendered by an InertTextDocument; past the rebuild's budget, the formatted
// part that fits and the rest as plain text. Read-only; its links drawn as links but leading
// nowhere; no tool tip and no "what's this" at all; as tall as its text at the width it is given.
// The text is shown at once; the pictures (http and https, or data: in the markup) load through the
// app's image loader once the view has its width, one after another, decoded at the width they are
// shown, and take their place as each arrives. (The height follows the document's own layout: a
// copy of the document would be a plain one, which loads what the markup names.)
class InertHtmlView : public QTextEdit {
    Q_OBJECT
public:
    // The pixels that the pictures of one message may take once decoded, shared out evenly
    // among them (16 MiB at 4 bytes a pixel): however many and however large they are, they
    // hold no more memory than that.
    static constexpr qint64 kMaxPicturePixels = qint64(4) << 20;

    explicit InertHtmlView(ImageLoader& images, QWidget* parent = nullptr);

    void setFragment(const QString& html);
    // The fragment was past the budget: its formatted part is shown, then the rest as plain text.
    bool isCut() const { return m_cut; }
    static const notice_markup::Families& installedFamilies();

signals:
    // A picture of the message has been loaded: `shown` in its place, or left blank when it
    // could not be had (a failed download, a picture refused by the decoder).
    void pictureLoaded(const QUrl& url, bool shown);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    InertTextDocument* inertDocument() const;
    void loadPictures();
    void loadNextPicture(int generation);
    void relayoutSoon();
    void fitHeight();
    // Sets the rebuilt markup, then fits the height and loads the pictures once shown.
    void showMarkup(const QString& markup);

    ImageLoader& m_images;
    // The pictures of the message not asked for yet: they are, once the view has its width.
    QList<notice_markup::Picture> m_pending;
    // The pictures asked for, loaded one after another, each at most m_available pixels wide and
    // in m_pixelShare pixels.
    QList<notice_markup::Picture> m_queue;
    int m_available = 1;
    qint64 m_pixelShare = kMaxPicturePixels;
    // A new message leaves the pictures of the last one unheard.
    int m_generation = 0;
    bool m_cut = false;
    bool m_relayoutQueued = false;
    // The rebuilt markup of a message set before the view had its width.
    std::optional<QString> m_waitingMarkup;
};
