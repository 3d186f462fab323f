/*
 * Maps each WindowDialogKind to the body widget a WindowDialog shows, wiring the body's signals to
 * the dialog's accept or reject. bodies() wraps make in a function that captures this, so the
 * factory must outlive every copy of that function. The settings, appearance and document path it
 * holds are passed into the views it builds.
 */
#include "Screens/ScreenFactory.h"

#include "Appearance/Appearance.h"
#include "Screens/HelpView.h"
#include "Screens/SettingsView.h"
#include "Screens/TermsView.h"
#include "Settings/AppSettings.h"

#include <QCoreApplication>

namespace vell {

ScreenFactory::ScreenFactory(AppSettings& settings, Appearance& appearance,
                             std::optional<QString> documentPath)
    : settings_(settings), appearance_(appearance), documentPath_(std::move(documentPath)) {}

DialogBodyFactory ScreenFactory::bodies() const {
    // Captures this rather than copies of the members, so it reads the same settings and
    // appearance the factory holds.
    return [this](WindowDialogKind kind, const WindowDialogContext& context) { return make(kind, context); };
}

QWidget* ScreenFactory::make(WindowDialogKind kind, const WindowDialogContext& context) const {
    WindowDialog* dialog = &context.dialog;
    switch (kind) {
    case WindowDialogKind::settings: {
        auto* view =
            new SettingsView(context.store, context.session,
                             SettingsView::Services{settings_, appearance_, documentPath_}, bodies());
        QObject::connect(view, &SettingsView::closeRequested, dialog, &QDialog::reject);
        // Erasing accepts and closing rejects, so the dialog's result tells the two apart.
        QObject::connect(view, &SettingsView::erased, dialog, &QDialog::accept);
        return view;
    }
    case WindowDialogKind::help: {
        auto* view = new HelpView(settings_, appearance_);
        QObject::connect(view, &HelpView::closeRequested, dialog, &QDialog::reject);
        return view;
    }
    case WindowDialogKind::terms: {
        // context.isGate picks between the gate and plain reading.
        auto* view = new TermsView(context.isGate ? TermsView::Mode::gate : TermsView::Mode::reading,
                                   settings_, appearance_);
        QObject::connect(view, &TermsView::agreed, dialog, &QDialog::accept);
        QObject::connect(view, &TermsView::closeRequested, dialog, &QDialog::reject);
        // The gate keeps the window's menus from the keyboard; Quit must still work, and accepts nothing.
        QObject::connect(view, &TermsView::quitRequested, dialog, [] { QCoreApplication::quit(); });
        // Who does not agree may not use the program: declining the gate (Escape, its close button) quits.
        if (context.isGate)
            QObject::connect(dialog, &WindowDialog::declined, view, [] { QCoreApplication::quit(); });
        return view;
    }
    }
    // Reached only for a kind value that none of the cases names; the caller then gets no body.
    return nullptr;
}

} // namespace vell
