/*
 * Keeps this run's rescue copy in step with the writer's failed saves and logs each change to
 * where it is. fallback wraps one shared RescuePlace in the writer's three functions. keep passes
 * kept_ to RescueCopy::replace, which either updates that folder or moves the copy to a new one.
 * keptAtEnd and discard close the run or the spell of failures. The two flags stop the log from
 * repeating: a failure is said once per spell, and the end once.
 */
#include "Saving/RescuePlace.h"

#include "Settings/UiText.h"

#include <QDebug>
#include <memory>
#include <utility>

namespace vell {

// Each lambda holds a share of one RescuePlace, so all three see the same kept_ and flags for as
// long as the writer holds any of them.
DocumentWriter::Fallback RescuePlace::fallback(RescueCopy rescue) {
    // Shared by the three functions, which the writer calls one at a time.
    auto place = std::make_shared<RescuePlace>(std::move(rescue));
    return {
        .keep = [place](std::string_view bytes, bool ending) { return place->keep(bytes, ending); },
        .keptAtEnd = [place] { place->keptAtEnd(); },
        .discard = [place] { place->discard(); },
    };
}

RescuePlace::RescuePlace(RescueCopy rescue) : rescue_(std::move(rescue)) {}

bool RescuePlace::keep(std::string_view bytes, bool ending) {
    // Taken before replace, which may move kept_ to a new folder; comparing this with the returned
    // path tells whether the copy now sits somewhere new.
    const std::optional<QString> before = path();
    QString error;
    if (const auto kept = rescue_.replace(bytes, kept_, &error)) {
        failureLogged_ = false;
        // On the first kept copy, before is none, so the location is logged. Later replaces into
        // the same folder stay silent. A move to a new folder (the old one taken meanwhile) logs
        // the new path.
        if (ending)
            tellKeptAtEnd(*kept);
        else if (kept != before)
            qWarning().noquote()
                << uiText("Vell: 書類を保存できないため、保存できるようになるまで %1 に写しを残し、"
                          "最新に保ちます。その前に終了しても、次に起動したときに書類へ戻します",
                          "Vell: The document cannot be saved, so a copy is kept in %1 and kept up to "
                          "date until it can; should Vell end before, the next start takes it back "
                          "into the document")
                       .arg(*kept);
        // Set on an ending keep so that the keptAtEnd that follows does not log the location a
        // second time.
        toldAtEnd_ = ending;
        return true;
    }
    // A failed replace leaves kept_ untouched, so before still names the copy holding the earlier
    // version.
    if (before) {
        // Said once while the saves fail; at the end, whatever was said before.
        if (ending || !failureLogged_)
            qWarning().noquote()
                << uiText("Vell: 書類を保存できず、%1 の写しも最新にできませんでした: %2。写しには"
                          "以前の版が残っています",
                          "Vell: The document could not be saved, and the copy in %1 could not be "
                          "brought up to date: %2; it holds an earlier version")
                       .arg(*before, error);
    } else if (ending) {
        qWarning().noquote() << uiText("Vell: 書類を保存できず、写しもどこにも残せませんでした: %1",
                                       "Vell: The document could not be saved, and no copy could be kept "
                                       "anywhere: %1")
                                    .arg(error);
    } else if (!failureLogged_) {
        qWarning().noquote() << uiText("Vell: 書類を保存できず、写しもどこにも残せません: %1",
                                       "Vell: The document cannot be saved, and no copy can be kept "
                                       "anywhere either: %1")
                                    .arg(error);
    }
    // Set while saves fail so that the next failures stay quiet. It is cleared after an ending
    // call, where a failure is always logged anyway.
    failureLogged_ = !ending;
    return false;
}

void RescuePlace::keptAtEnd() {
    // Logs the location only when a copy exists and no ending keep has already said where it is.
    if (const auto kept = path(); kept && !toldAtEnd_) tellKeptAtEnd(*kept);
    toldAtEnd_ = true;
}

void RescuePlace::discard() {
    if (!kept_) return;
    const QString folder = kept_->folder();
    if (rescue_.remove(*kept_))
        qWarning().noquote() << uiText("Vell: 書類を保存できるようになったため、その間 %1 に残していた"
                                       "写しを削除しました",
                                       "Vell: The document is saved again, so the copy kept in %1 "
                                       "meanwhile was removed")
                                    .arg(folder);
    else
        qWarning().noquote() << uiText("Vell: 書類を保存できるようになりましたが、その間 %1 に残して"
                                       "いた写しを削除できませんでした",
                                       "Vell: The document is saved again, but the copy kept in %1 "
                                       "meanwhile could not be removed")
                                    .arg(folder);
    // Dropped even when the removal failed, so the next failing save makes a fresh folder through
    // keep() rather than reusing this one.
    kept_.reset();
    toldAtEnd_ = false;
    failureLogged_ = false;
}

std::optional<QString> RescuePlace::path() const {
    if (!kept_) return std::nullopt;
    // The same form of path that replace returns, so it compares equal to keep's result while the
    // folder stays the same.
    return kept_->folder() + QLatin1Char('/') + QLatin1String(RescueCopy::fileName);
}

void RescuePlace::tellKeptAtEnd(const QString& path) {
    qWarning().noquote() << uiText("Vell: 書類を保存できなかったため、%1 に写しを残しました。次に起動したとき"
                                   "に書類へ戻します",
                                   "Vell: The document could not be saved, so a copy was kept in %1; the "
                                   "next start takes it back into the document")
                                .arg(path);
}

} // namespace vell
