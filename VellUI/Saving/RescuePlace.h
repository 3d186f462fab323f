#pragma once

// The copy this run keeps in the rescue place: one folder, brought up to date while the saves keep failing
// and when the run ends, and removed once the file holds what it held; each step is logged. It is the
// writer's fallback (DocumentWriter::Fallback): called one at a time, on the writer's thread or on the one
// that ends the process, so it keeps the copy at hand, not the store's.

#include "Saving/DocumentWriter.h"
#include "Saving/RescueCopy.h"

#include <QString>
#include <optional>
#include <string_view>

namespace vell {

class RescuePlace {
public:
    // The writer's fallback over a place of its own in the roots of `rescue`.
    static DocumentWriter::Fallback fallback(RescueCopy rescue);

    explicit RescuePlace(RescueCopy rescue);

    // The bytes replace the copy kept before; whether they are kept. `ending`: the run ends, and the log
    // says where the copy is or that there is none; otherwise the saves fail for a while.
    bool keep(std::string_view bytes, bool ending);
    // The run ends and the copy kept while the saves failed holds the newest document.
    void keptAtEnd();
    // The file holds all the copy held: it goes.
    void discard();

private:
    std::optional<QString> path() const;
    static void tellKeptAtEnd(const QString& path);

    RescueCopy rescue_;
    // The folder made for the copy, while there is one.
    std::optional<RescueCopy::Found> kept_;
    // The end of the run said where the copy is; a failure to keep it was said while the saves fail.
    bool toldAtEnd_ = false;
    bool failureLogged_ = false;
};

} // namespace vell
