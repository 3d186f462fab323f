#pragma once

// The settings screen: every preference the user may change, each written at once through the
// settings object, so there is no Apply step; the sync folder; help and terms; and erasing all
// content after a confirmation. Every text follows the interface language at once. It lives in the
// window's settings dialog; help and terms open as dialogs above it. Each section is a page of its own.

#include "Dialogs/WindowDialog.h"

#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace vell {

class AppSettings;
class Appearance;
class Divider;
class DocumentStore;
class SettingsPage;
class SheetSession;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize preferredSize{460, 560};

    struct Services {
        AppSettings& settings;
        Appearance& appearance;
        // The document's own file, which no sync folder may hold; none while it lives in memory only.
        std::optional<QString> documentPath = std::nullopt;
    };

    // The store, the session and the services must outlive the view; `screens` makes the help and terms
    // it opens.
    SettingsView(DocumentStore& store, SheetSession& session, Services services, DialogBodyFactory screens,
                 QWidget* parent = nullptr);

signals:
    // Close, or Escape.
    void closeRequested();
    // After all content was erased; the screen is done.
    void erased();

private:
    void build(DocumentStore& store, SheetSession& session, std::optional<QString> documentPath,
               DialogBodyFactory screens);
    // Every text in the interface language, and every control as stored.
    void refresh();
    void recolor();

    AppSettings& settings_;
    Appearance& appearance_;

    QLabel* title_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    Divider* divider_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* page_ = nullptr;
    std::vector<SettingsPage*> pages_;
};

} // namespace vell
