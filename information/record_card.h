#pragma once

#include "core/registro.h"

#include <QFrame>

class QLabel;

// One record of the history as a bordered table: the name, the date, four headed columns
// (Registro, Hora, Diferencia, Sucursal) and the address under its heading.
class RecordCard : public QFrame {
    Q_OBJECT
public:
    explicit RecordCard(const Registro& record, QWidget* parent = nullptr);

    static inline const QColor darkSlate{0xFF37474F};
    static inline const QColor lightSlate{0xFF607D8B};

private:
    QLabel* cell(const QString& name, const QString& text, int size, const QColor& background,
                 const QColor& foreground, int padding = 6);
};
