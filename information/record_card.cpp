/*
 * Lays out one record as a four-column grid, built once in the constructor and not refreshed
 * afterwards. Full-width cells hold the name, the date and the address, while the four short
 * values sit in row 3 under their headings in row 2. Each cell comes from cell(), which cuts the
 * text to its budget and paints its own background over the grey of the frame.
 */
#include "record_card.h"

#include "ui/measured_label.h"
#include "ui/text_budget.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QLabel>

RecordCard::RecordCard(const Registro& record, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("card"));
    // The grey shows through the one-unit gaps between the cells as their thin borders.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, theme::lineGrey);
    setPalette(colours);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(1, 1, 1, 1);
    // Margins and spacing must both stay at 1: the margins draw the outer border and the spacing
    // the inner lines.
    grid->setSpacing(1);
    const QColor white(Qt::white);
    const QColor black(Qt::black);

    grid->addWidget(cell(QStringLiteral("nombre"), record.nombre, 16, darkSlate, white), 0, 0, 1,
                    4);
    grid->addWidget(cell(QStringLiteral("fecha"), record.fecha, 14, lightSlate, white), 1, 0, 1, 4);

    // Array order is column order: the first entry lands in column 0, the last in column 3.
    const struct {
        const char* name;
        const char* heading;
        QString value;
        QColor colour;
    } columns[] = {
        {"registro", "Registro", record.registro, record.kindColour()},
        {"hora", "Hora", record.hora, black},
        {"diferencia", "Diferencia", record.diferencia, record.differenceColour()},
        {"sucursal", "Sucursal", record.sucursal, black},
    };
    int column = 0;
    for (const auto& entry : columns) {
        const QString name = QString::fromLatin1(entry.name);
        grid->addWidget(cell(name + QStringLiteral("Heading"), QString::fromUtf8(entry.heading), 14,
                             theme::lightGrey, black),
                        2, column);
        grid->addWidget(cell(name, entry.value, 14, white, entry.colour), 3, column);
        // Equal stretch shares the width evenly where the texts allow it: 405 units less 2 of
        // margin and 3 of gaps leave 100 for each column.
        grid->setColumnStretch(column, 1);
        ++column;
    }
    grid->addWidget(cell(QStringLiteral("direccionHeading"), QStringLiteral("Dirección"), 14,
                         theme::lightGrey, black),
                    4, 0, 1, 4);
    grid->addWidget(cell(QStringLiteral("direccion"), record.direccion, 14, white, black, 14), 5, 0,
                    1, 4);
}

QLabel* RecordCard::cell(const QString& name, const QString& text, int size,
                         const QColor& background, const QColor& foreground, int padding) {
    auto* label = new MeasuredLabel(text_budget::fit(text, text_budget::kRecord), this);
    label->setObjectName(name);
    // Plain text shows any markup inside a record's value literally.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(padding, padding, padding, padding);
    label->setFont(theme::mediumFont(size));
    // A label leaves its background unpainted by default, so without this the grey would fill the
    // whole cell.
    label->setAutoFillBackground(true);
    QPalette colours = label->palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText, foreground);
    label->setPalette(colours);
    return label;
}
