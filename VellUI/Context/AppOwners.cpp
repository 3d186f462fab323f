#include "Context/AppOwners.h"

#include "Appearance/Appearance.h"
#include "Settings/AppSettings.h"
#include "Settings/KeyLayoutStore.h"
#include "Settings/ViewSwitches.h"
#include "Stores/DocumentStore.h"
#include "Stores/SheetEvaluations.h"
#include "Stores/SheetListModel.h"

#include <utility>

namespace vell {

AppOwners::AppOwners(std::shared_ptr<QSettings> defaults, std::optional<QString> storageURL,
                     DocumentSaver::Services saving, SheetEvaluations::Services evaluation)
    : settings_(std::make_unique<AppSettings>(defaults)),
      appearance_(std::make_unique<Appearance>(*settings_)),
      keyLayouts_(std::make_unique<KeyLayoutStore>(defaults)),
      switches_(std::make_unique<ViewSwitches>(defaults)) {
    // The file is read before the store opens its document; the saver then follows the store.
    DocumentSaver::Opened opened = DocumentSaver::open(std::move(storageURL));
    store_ = std::make_unique<DocumentStore>(std::move(opened.document), *keyLayouts_);
    saver_ = std::make_unique<DocumentSaver>(std::move(opened.file), *store_, *settings_, std::move(saving));
    evaluations_ = std::make_unique<SheetEvaluations>(*store_, *settings_, std::move(evaluation));
    sheetList_ = std::make_unique<SheetListModel>(*store_);
    context_ = std::make_unique<const AppContext>(AppContext{
        *settings_, *appearance_, *keyLayouts_, *switches_, *store_, *saver_, *evaluations_, *sheetList_});
}

AppOwners::~AppOwners() = default;

} // namespace vell
