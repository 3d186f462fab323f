#include "Window/AccessKeys.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

namespace vell {

namespace {

// What a Latin keyboard types without the input method: the keys every language's menu may use.
bool isKeyCharacter(QChar c) {
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

const QString keyOrder = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

} // namespace

QString AccessKeys::escaped(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString AccessKeys::escaped(std::string_view text) {
    return escaped(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QChar AccessKeys::of(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

void AccessKeys::assign(QMenu& menu) {
    const QList<QAction*> entries = menu.actions();
    QString used;
    for (const QAction* entry : entries)
        if (const QChar key = of(entry->text()); !key.isNull()) used += key;
    for (QAction* entry : entries) {
        if (entry->isSeparator() || !of(entry->text()).isNull()) continue;
        QString text = entry->text();
        qsizetype free = -1;
        qsizetype first = -1;
        for (qsizetype i = 0; i < text.size() && free < 0; ++i) {
            // A doubled "&" is the character itself.
            if (text[i] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            if (!isKeyCharacter(text[i])) continue;
            if (first < 0) first = i;
            if (!used.contains(text[i].toUpper())) free = i;
        }
        if (free >= 0) {
            used += text[free].toUpper();
            text.insert(free, QLatin1Char('&'));
        } else if (const auto key = std::find_if(keyOrder.begin(), keyOrder.end(),
                                                 [&used](QChar c) { return !used.contains(c); });
                   key != keyOrder.end()) {
            used += *key;
            text += QStringLiteral("(&") + *key + QLatin1Char(')');
        } else if (first >= 0) {
            text.insert(first, QLatin1Char('&'));
        } else {
            continue;
        }
        entry->setText(text);
    }
}

} // namespace vell
