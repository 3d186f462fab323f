#pragma once

// The access keys of menu entries: the letter Alt (or the letter alone, in an open menu) chooses an
// entry by, which Qt marks with "&" in the entry's text and underlines. Fixed entries have theirs written
// into their texts; entries made from the catalogs and the user's own names are given theirs here.

#include <QString>
#include <string_view>

class QMenu;

namespace vell {

struct AccessKeys {
    // `text` shown as it is: each "&" doubled, so that none of its letters becomes an access key.
    static QString escaped(QString text);
    static QString escaped(std::string_view text);
    // The access key the text marks, upper-cased; none when it marks none.
    static QChar of(const QString& text);
    // Gives each entry of `menu` that has no access key one no other entry of it has: the first such
    // letter or digit of its text, else one of the letters and digits in parentheses after the text, as
    // Japanese menus write it ("よく使う(&A)"). Where all are taken, the first letter or digit of the
    // text; an open menu then moves between the entries that share it.
    static void assign(QMenu& menu);
};

} // namespace vell
