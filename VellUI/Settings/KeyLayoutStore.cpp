/*
 * Keeps one Order per panel kind, mapping group keys to slot ids, and reads and writes it in the
 * user defaults as JSON text. Reads never hand back the stored order as it is: groups() rebuilds
 * the panel from the current catalog and lays the stored ids over it. Each edit starts from
 * currentOrder (that merged view), changes it and passes it to store, which persists and then
 * touch stamps the time and emits changed, then edited. adopt replaces everything from the
 * document, only for a strictly later stamp, and emits changed alone.
 */
#include "Settings/KeyLayoutStore.h"

#include "Document/Uuid.h"
#include "Keypad/Catalogs.h"
#include "Settings/QtText.h"
#include "Settings/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <algorithm>
#include <set>
#include <unordered_map>

namespace vell {

namespace {

// A JSON object of arrays of strings, or nothing.
std::optional<KeyLayoutStore::Order> decodeOrder(const QVariant& stored) {
    // Only a string, bytes or a string list can hold the JSON; any other stored type gives
    // nothing.
    QByteArray bytes;
    switch (stored.typeId()) {
    case QMetaType::QString:
        bytes = stored.toString().toUtf8();
        break;
    case QMetaType::QByteArray:
        bytes = stored.toByteArray();
        break;
    // An INI value with unquoted commas comes back split at them.
    case QMetaType::QStringList:
        // Joining with commas puts the pieces back together as one text before parsing.
        bytes = stored.toStringList().join(',').toUtf8();
        break;
    default:
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A damaged value or a top level that is not an object means no arrangement, so the kind
    // follows its catalog.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    KeyLayoutStore::Order order;
    const QJsonObject object = document.object();
    for (auto member = object.begin(); member != object.end(); ++member) {
        // One malformed group rejects the whole order, not just that group.
        if (!member.value().isArray()) return std::nullopt;
        std::vector<std::string> ids;
        for (const QJsonValue& id : member.value().toArray()) {
            if (!id.isString()) return std::nullopt;
            ids.push_back(id.toString().toStdString());
        }
        order.emplace(member.key().toStdString(), std::move(ids));
    }
    return order;
}

// The counterpart of decodeOrder: an order {"": [a, b]} becomes the compact text {"":["a","b"]}.
QString encodeOrder(const KeyLayoutStore::Order& order) {
    QJsonObject object;
    for (const auto& [key, ids] : order) {
        QJsonArray array;
        for (const std::string& id : ids)
            array.append(QString::fromStdString(id));
        object.insert(QString::fromStdString(key), array);
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// One slot group per catalog group, keeping its key and title, with a key slot per item in catalog
// order.
std::vector<SlotGroup> slotGroups(const std::vector<CatalogGroup>& catalog) {
    std::vector<SlotGroup> groups;
    groups.reserve(catalog.size());
    for (const CatalogGroup& group : catalog) {
        SlotGroup slotGroup{group.key, group.title, {}};
        slotGroup.keySlots.reserve(group.items.size());
        for (const FunctionItem& item : group.items)
            slotGroup.keySlots.push_back(KeySlot::key(item));
        groups.push_back(std::move(slotGroup));
    }
    return groups;
}

} // namespace

std::string_view KeyLayoutStore::rawValue(Kind kind) {
    switch (kind) {
    case Kind::functions:
        return "functions";
    case Kind::units:
        return "units";
    }
    // Reached only for a value outside the enumerators.
    return "functions";
}

std::string KeyLayoutStore::defaultsKey(Kind kind) {
    // Units give "vell.keyLayout.units".
    return "vell.keyLayout." + std::string(rawValue(kind));
}

KeyLayoutStore::KeyLayoutStore(std::shared_ptr<QSettings> defaults, Date::Clock clock, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)),
      clock_(clock ? std::move(clock) : Date::Clock(Date::now)) {
    for (Kind kind : allKinds) {
        if (auto order = decodeOrder(defaults_->value(fromU8(defaultsKey(kind)))))
            layouts_.emplace(std::string(rawValue(kind)), std::move(*order));
    }
    // Without a readable stamp, updatedAt_ keeps the distant past, so any dated document
    // arrangement is later.
    if (const auto date = UserDefaults::date(*defaults_, fromU8(updatedAtKey))) updatedAt_ = *date;
}

KeyLayoutStore::~KeyLayoutStore() = default;

std::vector<SlotGroup> KeyLayoutStore::defaultGroups(Kind kind) {
    // Units keep one group per category; functions flatten every category into a single group with
    // an empty key and title.
    if (kind == Kind::units) return slotGroups(UnitCatalog::categories());
    SlotGroup all{"", "", {}};
    for (SlotGroup& group : slotGroups(FunctionCatalog::categories()))
        for (KeySlot& slot : group.keySlots)
            all.keySlots.push_back(std::move(slot));
    return {std::move(all)};
}

std::vector<SlotGroup> KeyLayoutStore::groups(Kind kind) const {
    std::vector<SlotGroup> defaults = defaultGroups(kind);
    const auto saved = layouts_.find(std::string(rawValue(kind)));
    // No entry, or an empty order, means the catalog as it is.
    if (saved == layouts_.end() || saved->second.empty()) return defaults;

    // Id to catalog item, used to rebuild key slots from stored ids.
    std::unordered_map<std::string, const FunctionItem*> items;
    for (const SlotGroup& group : defaults)
        for (const KeySlot& slot : group.keySlots)
            items.emplace(slot.id(), slot.item());

    // Ids already put: an id repeated within or across groups stays only at its first place.
    std::set<std::string, std::less<>> placed;
    std::vector<SlotGroup> result;
    result.reserve(defaults.size());
    for (const SlotGroup& group : defaults) {
        SlotGroup merged{group.key, group.title, {}};
        // Groups are walked in catalog order, so a stored group key the catalog no longer has is
        // skipped, and its ids are added back by the second pass.
        const auto ids = saved->second.find(group.key);
        if (ids != saved->second.end()) {
            for (const std::string& id : ids->second) {
                if (placed.contains(id)) continue;
                // Gaps are kept without a catalog check.
                if (id.starts_with(blankPrefix)) {
                    merged.keySlots.push_back(KeySlot::blank(id));
                } else if (const auto item = items.find(id); item != items.end()) {
                    merged.keySlots.push_back(KeySlot::key(*item->second));
                } else {
                    // Stale ids are dropped and not marked placed.
                    continue;
                }
                placed.insert(id);
            }
        }
        result.push_back(std::move(merged));
    }
    // Catalog entries not yet placed go to the end of their own group, in catalog order; result[i]
    // matches defaults[i] because one group was pushed per default group. Stored [cos, blank:x,
    // sin] over catalog [sin, cos, tan] gives cos, blank:x, sin, tan.
    for (std::size_t i = 0; i < defaults.size(); ++i) {
        for (KeySlot& slot : defaults[i].keySlots) {
            if (placed.insert(slot.id()).second) result[i].keySlots.push_back(std::move(slot));
        }
    }
    return result;
}

bool KeyLayoutStore::isCustomized(Kind kind) const {
    const auto saved = layouts_.find(std::string(rawValue(kind)));
    // An empty stored order counts as not customized, as in groups.
    return saved != layouts_.end() && !saved->second.empty();
}

// Built from groups(), so stale ids are gone, new catalog entries are in, and every catalog group
// has a key; edits therefore save the full merged arrangement.
KeyLayoutStore::Order KeyLayoutStore::currentOrder(Kind kind) const {
    Order order;
    for (const SlotGroup& group : groups(kind)) {
        std::vector<std::string>& ids = order[group.key];
        ids.reserve(group.keySlots.size());
        for (const KeySlot& slot : group.keySlots)
            ids.push_back(slot.id());
    }
    return order;
}

void KeyLayoutStore::move(std::string_view slotId, std::string_view targetId, Kind kind) {
    if (slotId == targetId) return;
    Order order = currentOrder(kind);
    std::vector<std::string>* source = nullptr;
    std::vector<std::string>* destination = nullptr;
    std::size_t targetIndex = 0;
    for (auto& [key, ids] : order) {
        // The first group holding each id is used.
        if (!source && std::find(ids.begin(), ids.end(), slotId) != ids.end()) source = &ids;
        if (const auto target = std::find(ids.begin(), ids.end(), targetId);
            !destination && target != ids.end()) {
            destination = &ids;
            // The index is taken before the erase: within one group [a, b, c], moving a onto c
            // gives [b, c, a], and moving c onto a gives [c, a, b].
            targetIndex = static_cast<std::size_t>(target - ids.begin());
        }
    }
    // An unknown id stores nothing and leaves the stamp alone.
    if (!source || !destination) return;
    std::erase(*source, slotId);
    // After an erase from the same group, the index can equal the group's size, which is still a
    // valid insert position.
    const auto at = std::min(targetIndex, destination->size());
    destination->insert(destination->begin() + static_cast<std::ptrdiff_t>(at), std::string(slotId));
    store(kind, std::move(order));
}

void KeyLayoutStore::addBlank(Kind kind) {
    Order order = currentOrder(kind);
    const std::vector<SlotGroup> merged = groups(kind);
    const std::string lastKey = merged.empty() ? std::string() : merged.back().key;
    // A random suffix makes every gap distinct; without it, placed would collapse repeated gaps
    // into one.
    order[lastKey].push_back(std::string(blankPrefix) + Uuid::random().uuidString());
    store(kind, std::move(order));
}

void KeyLayoutStore::removeBlank(std::string_view blankId, Kind kind) {
    // Catalog keys cannot be removed; the merge would add them back anyway.
    if (!blankId.starts_with(blankPrefix)) return;
    Order order = currentOrder(kind);
    for (auto& [key, ids] : order)
        std::erase(ids, blankId);
    // Stores and stamps even when the id was not present.
    store(kind, std::move(order));
}

void KeyLayoutStore::reset(Kind kind) {
    layouts_.erase(std::string(rawValue(kind)));
    UserDefaults::remove(*defaults_, fromU8(defaultsKey(kind)));
    // The reset is stamped as a fresh edit, so it wins over the document's older arrangement.
    touch();
}

void KeyLayoutStore::adopt(KeyLayouts layouts, std::optional<Date> date) {
    // An equal stamp is ignored as well as an earlier one.
    if (!date || *date <= updatedAt_) return;
    layouts_ = std::move(layouts);
    updatedAt_ = *date;
    for (Kind kind : allKinds)
        persist(kind);
    // The document's stamp is kept as it is, not through touch, and edited is not emitted.
    UserDefaults::write(*defaults_, fromU8(updatedAtKey), UserDefaults::text(updatedAt_));
    emit changed();
}

void KeyLayoutStore::store(Kind kind, Order order) {
    layouts_[std::string(rawValue(kind))] = std::move(order);
    // The defaults are written before touch emits the signals.
    persist(kind);
    touch();
}

void KeyLayoutStore::persist(Kind kind) {
    const QString key = fromU8(defaultsKey(kind));
    const auto entry = layouts_.find(std::string(rawValue(kind)));
    if (entry == layouts_.end()) {
        // A kind without an entry has its key removed.
        UserDefaults::remove(*defaults_, key);
        return;
    }
    UserDefaults::write(*defaults_, key, encodeOrder(entry->second));
}

void KeyLayoutStore::touch() {
    // Never earlier than the stamp held: after adopting a stamp from a machine whose clock runs ahead,
    // a local change must still count as the newer one, or the document would hand the old layout back.
    // The document writes its dates in whole seconds, so the stamp moves on to the next second at least.
    std::int64_t seconds = updatedAt_.microsecondsSince1970() / 1'000'000;
    // Integer division rounds toward zero, so a negative remainder steps down to the floor:
    // -1,500,000 µs gives -2 s.
    if (updatedAt_.microsecondsSince1970() % 1'000'000 < 0) --seconds;
    // With a stamp of 100.4 s and a clock reading of 99 s, the stamp becomes 101 s.
    updatedAt_ = std::max(clock_(), Date::fromSeconds(seconds).addingSeconds(1));
    UserDefaults::write(*defaults_, fromU8(updatedAtKey), UserDefaults::text(updatedAt_));
    emit changed();
    emit edited();
}

} // namespace vell
