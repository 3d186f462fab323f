#pragma once

// The application's context as the application makes it, on a preferences file and a document folder
// of the test's own: the settings in the given language with the current terms accepted, the
// appearance over them, the keypad layouts, the view switches and a document store, whose evaluations
// hold the budget's clock still. The engine settings are restored on leaving.

#include "Appearance/Appearance.h"
#include "Context/AppOwners.h"
#include "Engine/L10n.h"
#include "Settings/AppSettings.h"
#include "Settings/KeyLayoutStore.h"
#include "Settings/ViewSwitches.h"
#include "Stores/DocumentStore.h"
#include "Stores/SheetEvaluations.h"
#include "Stores/SheetListModel.h"
#include "Support/EngineSettingsScope.h"
#include "Support/FrozenClock.h"
#include "Support/TempDefaults.h"

#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <utility>

namespace vell::testsupport {

// The preferences file a test of windows starts from: the language, and the current terms accepted.
inline void writeStartingPreferences(const TempDefaults& defaults, AppLanguage language) {
    const std::string_view raw = AppLanguages::rawValue(language);
    defaults.writeFile(
        "[General]\nvell.language=" + QByteArray(raw.data(), static_cast<qsizetype>(raw.size())) +
        "\nvell.acceptedTermsVersion=" + QByteArray::number(AppSettings::currentTermsVersion) + "\n");
}

class TestContext {
public:
    // The store opens `document`; none: a new document in a temporary folder.
    explicit TestContext(AppLanguage language = AppLanguage::english,
                         std::optional<QString> document = std::nullopt)
        : owners_(startingPreferences(defaults_, language),
                  document ? std::move(*document) : folder_.filePath("Vell/document.json"), {},
                  {.evaluationClock = frozenClock()}) {}
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;

    const AppContext& app() const { return owners_.context(); }
    AppSettings& settings() const { return app().settings; }
    Appearance& appearance() const { return app().appearance; }
    KeyLayoutStore& keyLayouts() const { return app().keyLayouts; }
    ViewSwitches& switches() const { return app().switches; }
    DocumentStore& store() const { return app().store; }
    DocumentSaver& saver() const { return app().saver; }
    SheetEvaluations& evaluations() const { return app().evaluations; }
    SheetListModel& sheetList() const { return app().sheetList; }
    const TempDefaults& defaults() const { return defaults_; }

private:
    static std::shared_ptr<QSettings> startingPreferences(const TempDefaults& defaults,
                                                          AppLanguage language) {
        writeStartingPreferences(defaults, language);
        return defaults.open();
    }

    EngineSettingsScope engine_;
    TempDefaults defaults_;
    QTemporaryDir folder_;
    AppOwners owners_;
};

} // namespace vell::testsupport
