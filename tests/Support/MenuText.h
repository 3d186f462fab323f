#pragma once

// A menu entry's text without its access key: neither the "&" that marks it in the text nor the "(&X)"
// that follows a text without the letter; a doubled "&" is the character itself.

#include <QRegularExpression>
#include <QString>

namespace vell::testsupport {

inline QString withoutAccessKey(QString text) {
    text.remove(QRegularExpression(QStringLiteral(R"(\(&[A-Za-z0-9]\))")));
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

} // namespace vell::testsupport
