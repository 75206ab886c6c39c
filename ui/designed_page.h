#pragma once

#include "core/diseno.h"
#include "title_bar.h"

#include <QString>
#include <QWidget>

struct AppContext;
class QVBoxLayout;

// A page of the app: white, with the design title bar on top and a body under it. The bar
// starts with the design's defaults (dark blue, white icons, the app's logo); esperar_diseno
// reads the company design and copies its icon colour, background colour and logo into the
// page and its bar. The leading control, a back arrow or a close mark, takes the page off the
// stack. A page that loads its content shows a spinner in the body until the content is there.
class DesignedPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        TitleBar::Control leading = TitleBar::Control::Back;
        TitleBar::Control trailing = TitleBar::Control::None;
        // The bar keeps the app's dark blue and logo whatever the company design says.
        bool fixedBar = false;
        // The body shows a spinner until showContent.
        bool spinner = false;
    };

    DesignedPage(AppContext& context, const Options& options, QWidget* parent = nullptr);

    // The design values copied into the page: the defaults until the design has been read.
    const QString& ciconos() const { return m_design.ciconos; }
    const QString& cfondo() const { return m_design.cfondo; }
    const QString& imglogo() const { return m_design.imglogo; }
    const Diseno& design() const { return m_design; }
    // Whether esperar_diseno has copied a design into the page.
    bool hasDesign() const { return m_hasDesign; }

    // Asks for the page's company design, waits until it has been read and copies its icon
    // colour, background colour and logo into the page, then redraws. A new call replaces the
    // design of the previous one: an earlier read that answers later is dropped.
    void esperar_diseno();

signals:
    // esperar_diseno has copied the design into the page.
    void designApplied();

protected:
    TitleBar* titleBar() const { return m_titleBar; }
    // The body under the title bar, without margins or spacing.
    QVBoxLayout* body() const { return m_body; }
    // Hides the spinner and lets `content` fill the body.
    void showContent(QWidget* content);
    // Runs when the design has been copied into the page and its bar; a page that draws more
    // with the design does it here.
    virtual void designRead() {}

    AppContext& m_context;

private:
    Diseno m_design;
    bool m_fixedBar;
    int m_designReads = 0;
    bool m_hasDesign = false;
    TitleBar* m_titleBar;
    QVBoxLayout* m_body;
    QWidget* m_spinnerArea = nullptr;
};
