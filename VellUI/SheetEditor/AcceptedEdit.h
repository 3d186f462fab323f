#pragma once

#include <QString>

namespace vell {

// A change the text view accepted: at `from` (UTF-16 units), `removed` gave way to `inserted`.
struct AcceptedEdit {
    qsizetype from = 0;
    QString removed;
    QString inserted;
};

} // namespace vell
