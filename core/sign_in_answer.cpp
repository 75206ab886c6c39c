#include "sign_in_answer.h"

SignInAnswer readSignInAnswer(const QString& answer) {
    SignInAnswer result;
    const QStringList fields = answer.split(QStringLiteral("##"));
    if (fields.first() != QLatin1String("1")) {
        result.outcome = SignInAnswer::Outcome::Refused;
        result.message = fields.first();
        return result;
    }
    if (fields.size() < kSignInFields) {
        // Storing part of a session would leave a half-signed-in employee behind.
        result.outcome = SignInAnswer::Outcome::Incomplete;
        result.message = kIncompleteAnswer;
        return result;
    }
    result.usuario = fields[1];
    result.design = {fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
    result.mode = fields[8];
    result.severalBranches = fields[9] == QLatin1String("1");
    if (result.severalBranches) {
        // Counted before splitting, so that a huge list never becomes a huge list of texts, and
        // counted as the split finds them: "----" is one separator, not two.
        const QString separator = QStringLiteral("---");
        qsizetype entries = 0;
        for (qsizetype at = fields[10].indexOf(separator); at >= 0;
             at = fields[10].indexOf(separator, at + separator.size()))
            ++entries;
        if (entries > kMaxBranches) {
            result.outcome = SignInAnswer::Outcome::Oversized;
            result.message = QStringLiteral("El servicio envió %1 sucursales; el máximo es %2.")
                                 .arg(entries)
                                 .arg(kMaxBranches);
            return result;
        }
        result.branchEntries = fields[10].split(separator);
    } else {
        result.sucursal = fields[10];
    }
    result.outcome = SignInAnswer::Outcome::Accepted;
    return result;
}

QStringList prepareEntries(const QStringList& received) {
    QStringList entries = received;
    if (!entries.isEmpty())
        entries.removeLast(); // the text after the last "---"
    entries.prepend(QStringLiteral("Ninguna**1**"));
    return entries;
}

Branch splitBranch(const QString& entry) {
    const QStringList segments = entry.split(QStringLiteral("**"));
    Branch branch;
    branch.name = segments.value(0);
    branch.mode = segments.value(1);
    branch.id = segments.value(2);
    branch.complete = segments.size() >= 3;
    return branch;
}
