#pragma once

#include <QString>
#include <QStringList>

// The company design as the sign-in gives it and the store keeps it, text for text: four colours
// and two images (diseno.h reads them).
struct DesignTexts {
    QString cfondo;
    QString cboton;
    QString ctxtboton;
    QString ciconos;
    QString imglogin;
    QString imglogo;
};

// The answer of the sign-in: fields separated by "##". Field 0 is "1" when the service accepts
// the employee, otherwise the message for the employee. An accepted answer carries the
// employee's identifier and the company design in fields 1 to 7, the registration mode in field
// 8, "1" in field 9 for an employee of several branchEntries, and in field 10 the branch: its
// identifier, or the branch list with entries ending in "---".
struct SignInAnswer {
    enum class Outcome {
        Accepted,
        Refused,    // field 0 is not "1": `message` is field 0
        Incomplete, // accepted, but fewer than eleven fields: nothing may be stored
        Oversized,  // a branch list longer than the app accepts: nothing may be stored
    };
    Outcome outcome = Outcome::Refused;
    QString message;    // what the employee is shown when not Accepted
    QString usuario;    // field 1
    DesignTexts design; // fields 2 to 7, in the order of its members
    QString mode;       // field 8
    bool severalBranches = false;
    QString sucursal;          // field 10, when the employee has one branch
    QStringList branchEntries; // field 10 split at "---", when several

    bool accepted() const { return outcome == Outcome::Accepted; }
};

// A successful answer carries at least the fields 0 to 10.
inline constexpr int kSignInFields = 11;
// The most branch entries a list may hold: one card each, so a list must stay usable.
inline constexpr int kMaxBranches = 500;
inline const QString kIncompleteAnswer =
    QStringLiteral("La respuesta del servicio está incompleta.");

SignInAnswer readSignInAnswer(const QString& answer);

// A branch entry of the list, "name**mode**id".
struct Branch {
    QString name;
    QString mode;
    QString id;
    bool complete = false; // all three segments were given
};

// The entries shown: "Ninguna**1**" followed by the received entries without the text after
// their last "---".
QStringList prepareEntries(const QStringList& received);
// The first three segments of an entry; missing segments read as "".
Branch splitBranch(const QString& entry);
