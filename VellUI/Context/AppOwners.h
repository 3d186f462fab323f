#pragma once

// The owners behind the application's context, made in the one order they need and gone in the reverse:
// the preferences first, so that the stored engine settings are in force before the document is read;
// the appearance over them, the keypad layouts and the view switches; then the document read from its
// file, the store on it, the saver following the store, the sheets' evaluations and the list of sheets.
// The application, the tests' context and the benchmarks all make them here.

#include "Context/AppContext.h"
#include "Saving/DocumentSaver.h"
#include "Stores/SheetEvaluations.h"

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace vell {

class AppOwners {
public:
    // The preferences, layouts and switches over `defaults`; the store reads and writes `storageURL`, and
    // none keeps the document in memory only.
    AppOwners(std::shared_ptr<QSettings> defaults, std::optional<QString> storageURL,
              DocumentSaver::Services saving = {}, SheetEvaluations::Services evaluation = {});
    ~AppOwners();
    AppOwners(const AppOwners&) = delete;
    AppOwners& operator=(const AppOwners&) = delete;

    const AppContext& context() const { return *context_; }

private:
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<Appearance> appearance_;
    std::unique_ptr<KeyLayoutStore> keyLayouts_;
    std::unique_ptr<ViewSwitches> switches_;
    std::unique_ptr<DocumentStore> store_;
    // After the store, which it follows.
    std::unique_ptr<DocumentSaver> saver_;
    std::unique_ptr<SheetEvaluations> evaluations_;
    std::unique_ptr<SheetListModel> sheetList_;
    std::unique_ptr<const AppContext> context_;
};

} // namespace vell
