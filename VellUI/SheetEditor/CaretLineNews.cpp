/*
 * Tells assistive technology the caret line's summary when it changes. tellSoon queues a single
 * tell for the event loop, and tell compares the summary with the one told last, describing a new
 * one and passing it to the callback. describedAs first emits an AT-SPI PropertyChange of
 * accessible-description over Qt's own accessibility bus connection. It falls back to Qt's
 * DescriptionChanged event when that connection or the widget's accessible interface is missing,
 * or sending fails.
 */
#include "SheetEditor/CaretLineNews.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMetaObject>
#include <QWidget>
#include <utility>

namespace {

// An object of an application on the accessibility bus, as AT-SPI events name the application they
// come from.
struct AtSpiObject {
    QString service;
    QDBusObjectPath path;
};

} // namespace

Q_DECLARE_METATYPE(AtSpiObject)

namespace {

// Written as a D-Bus structure of a string and an object path, the form AT-SPI events name their
// application in.
QDBusArgument& operator<<(QDBusArgument& argument, const AtSpiObject& object) {
    argument.beginStructure();
    argument << object.service << object.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AtSpiObject& object) {
    argument.beginStructure();
    argument >> object.service >> object.path;
    argument.endStructure();
    return argument;
}

// The name Qt's AT-SPI bridge gives its connection to the accessibility bus, and where it puts the
// objects it serves there.
constexpr auto bridgeConnection = "a11y";
constexpr auto objectPaths = "/org/a11y/atspi/accessible/";

bool sentOverAtSpi(QWidget& widget, const QString& description) {
    const QDBusConnection bus(QString::fromLatin1(bridgeConnection));
    if (!bus.isConnected()) return false;
    QAccessibleInterface* object = QAccessible::queryAccessibleInterface(&widget);
    if (!object) return false;
    // Registered once, at the first event sent, so that an AtSpiObject inside a QVariant can be
    // marshalled.
    static const QMetaType registered = qDBusRegisterMetaType<AtSpiObject>();
    static_cast<void>(registered);
    const QString path = QString::fromLatin1(objectPaths) + QString::number(QAccessible::uniqueId(object));
    QDBusMessage event = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                    QStringLiteral("PropertyChange"));
    const AtSpiObject application{bus.baseService(),
                                  QDBusObjectPath(QString::fromLatin1(objectPaths) + QStringLiteral("root"))};
    // The arguments: the property's name, two integer details both 0, the new value as a variant,
    // and the application the event comes from.
    event << QStringLiteral("accessible-description") << 0 << 0
          << QVariant::fromValue(QDBusVariant(description)) << QVariant::fromValue(application);
    return bus.send(event);
}

} // namespace

namespace vell {

CaretLineNews::CaretLineNews(QWidget& view, std::function<QString()> summary,
                             std::function<void(const QString&)> told)
    : view_(view), summary_(std::move(summary)), toldTo_(std::move(told)) {}

void CaretLineNews::tellSoon() {
    // std::exchange returns the former flag, so calls made before the queued tell runs queue no
    // second one.
    if (std::exchange(soon_, true)) return;
    QMetaObject::invokeMethod(
        &view_, [this] { tell(); }, Qt::QueuedConnection);
}

bool CaretLineNews::tell() {
    soon_ = false;
    QString summary = summary_();
    // An unchanged summary is neither described again nor passed to the callback.
    if (summary == told_) return false;
    told_ = std::move(summary);
    describedAs(view_, told_);
    toldTo_(told_);
    return true;
}

void CaretLineNews::describedAs(QWidget& widget, const QString& description) {
    if (sentOverAtSpi(widget, description)) return;
    QAccessibleEvent changed(&widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace vell
