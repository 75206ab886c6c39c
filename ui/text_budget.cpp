#include "text_budget.h"

#include <QChar>
#include <QVarLengthArray>

namespace text_budget {

namespace {

bool isLineBreak(char32_t c) {
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

// Spaces, digits, punctuation and marks take the script of the text around them.
bool ownScript(QChar::Script script) {
    return script != QChar::Script_Common && script != QChar::Script_Inherited &&
           script != QChar::Script_Unknown;
}

// What one text has weighed so far.
class Meter {
public:
    explicit Meter(Limits limits) : m_limits(limits) {}

    // Adds the character; false, and nothing added, when it does not fit.
    bool add(char32_t c, char32_t previous) {
        if (isLineBreak(c)) {
            // "\r\n" is one break.
            if (c == u'\n' && previous == u'\r')
                return true;
            if (m_lines + 1 > m_limits.lines)
                return false;
            return take(1, [this] { ++m_lines; });
        }
        qint64 weight = c < 0x300 ? 1 : kComplexWeight;
        const QChar::Script script = QChar::script(c);
        const bool changes = ownScript(script) && script != m_script;
        const bool fresh = changes && script != QChar::Script_Latin && !m_scripts.contains(script);
        if (fresh && m_scripts.size() >= kMaxScripts)
            return false;
        if (changes && m_script != QChar::Script_Unknown)
            weight += kScriptChangeWeight;
        if (fresh)
            weight += kNewScriptWeight;
        return take(weight, [&] {
            if (changes)
                m_script = script;
            if (fresh)
                m_scripts.append(script);
        });
    }

private:
    template <typename Commit> bool take(qint64 weight, Commit commit) {
        if (m_weight + weight > m_limits.weight)
            return false;
        m_weight += weight;
        commit();
        return true;
    }

    Limits m_limits;
    qint64 m_weight = 0;
    int m_lines = 1;
    QChar::Script m_script = QChar::Script_Unknown;
    QVarLengthArray<QChar::Script, kMaxScripts> m_scripts;
};

} // namespace

QString fit(QStringView text, Limits limits) {
    Meter meter(limits);
    QString shown;
    shown.reserve(qMin(text.size(), qsizetype(limits.weight) * 2));
    char32_t previous = 0;
    int run = 0; // characters since the last space
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
        if (!meter.add(code, previous)) {
            // A cut at a line break leaves no empty line before the "…".
            while (!shown.isEmpty() && isLineBreak(shown.back().unicode()))
                shown.chop(1);
            return shown + QChar(0x2026);
        }
        if (QChar::isSpace(code) || code == kBreakOpportunity) {
            run = 0;
        } else if (run >= limits.run && !QChar::isMark(code)) {
            // Never between a letter and its marks.
            shown += kBreakOpportunity;
            run = 1;
        } else {
            ++run;
        }
        shown += text.mid(i, pair ? 2 : 1);
        previous = code;
        i += pair ? 2 : 1;
    }
    return shown;
}

} // namespace text_budget
