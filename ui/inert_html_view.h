#pragma once

#include <QTextDocument>
#include <QTextEdit>

// A text document that loads nothing: no file, no address, no resource of the app. Every
// picture it names becomes a blank dot and every style sheet it links is empty, so markup from
// outside can neither read a local file nor reach the network.
class InertTextDocument : public QTextDocument {
    Q_OBJECT
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Shows an HTML fragment from the service: rendered by an InertTextDocument, read-only, its
// links drawn as links but leading nowhere, as tall as its text at the width it is given. (The
// height follows the document's own layout: a copy of the document would be a plain one, which
// loads what the markup names.)
class InertHtmlView : public QTextEdit {
    Q_OBJECT
public:
    explicit InertHtmlView(QWidget* parent = nullptr);

    void setFragment(const QString& html);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
};
