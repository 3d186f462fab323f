/*
 * The settings screen: a title bar with a close button above a scrolling column of eight section
 * pages in a fixed order. The constructor builds everything, ties refresh() to the listed settings
 * signals and recolor() to the appearance, then runs both once so the first showing already has
 * texts and colours. Both methods set the view's own parts, then pass to each page in screen
 * order. Closing and erasing are only forwarded as the view's own signals.
 */
#include "Screens/SettingsView.h"

#include "Appearance/Appearance.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Screens/ScreenParts.h"
#include "Screens/SettingsCalculationPage.h"
#include "Screens/SettingsColorsPage.h"
#include "Screens/SettingsDisplayPage.h"
#include "Screens/SettingsErasePage.h"
#include "Screens/SettingsHelpPage.h"
#include "Screens/SettingsKeypadPage.h"
#include "Screens/SettingsLanguagePage.h"
#include "Screens/SettingsSyncPage.h"
#include "Settings/AppSettings.h"
#include "Settings/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace vell {

SettingsView::SettingsView(DocumentStore& store, SheetSession& session, Services services,
                           DialogBodyFactory screens, QWidget* parent)
    : QWidget(parent), settings_(services.settings), appearance_(services.appearance) {
    // build must come before the first refresh and recolor, which use title_, closeButton_,
    // divider_ and pages_.
    build(store, session, std::move(services.documentPath), std::move(screens));
    // The screen shows every setting; the language also arrives as a change of the engine settings.
    for (const auto changed :
         {&AppSettings::engineSettingsChanged, &AppSettings::editorFontChanged,
          &AppSettings::appearanceChanged, &AppSettings::syntaxColorsChanged, &AppSettings::layoutChanged,
          &AppSettings::digitGroupingChanged, &AppSettings::syncFolderChanged})
        connect(&settings_, changed, this, &SettingsView::refresh);
    // A change of appearance only repaints; the texts stay as they are.
    connect(&appearance_, &Appearance::changed, this, &SettingsView::recolor);
    refresh();
    recolor();
}

void SettingsView::build(DocumentStore& store, SheetSession& session, std::optional<QString> documentPath,
                         DialogBodyFactory screens) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    title_ = new QLabel(this);
    title_->setFont(Fonts::system(15, QFont::DemiBold));
    header->addWidget(title_);
    header->addStretch(1);
    closeButton_ = new QPushButton(this);
    closeButton_->setObjectName(QStringLiteral("close"));
    // The Cancel key sequence clicks the close button, which emits closeRequested.
    closeButton_->setShortcut(QKeySequence::Cancel);
    closeButton_->setAutoDefault(false);
    connect(closeButton_, &QPushButton::clicked, this, &SettingsView::closeRequested);
    header->addWidget(closeButton_);
    root->addLayout(header);
    divider_ = new Divider(this);
    root->addWidget(divider_);

    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // A resizable widget makes the column take the viewport's width. With the horizontal scroll
    // bar off, long texts wrap or elide instead of scrolling sideways.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->addWidget(scrollArea_, 1);

    page_ = new QWidget;
    auto* page = new QVBoxLayout(page_);
    page->setContentsMargins(20, 16, 20, 20);
    page->setSpacing(18);
    // The erase page is built first so its erased signal can be forwarded, but it is placed last
    // in pages_ and so sits at the bottom.
    auto* erase = new SettingsErasePage(settings_, store);
    connect(erase, &SettingsErasePage::erased, this, &SettingsView::erased);
    pages_ = {new SettingsDisplayPage(settings_),
              new SettingsKeypadPage(settings_),
              new SettingsCalculationPage(settings_),
              new SettingsColorsPage(settings_),
              new SettingsHelpPage(settings_, store, session, std::move(screens)),
              new SettingsLanguagePage(settings_),
              new SettingsSyncPage(settings_, std::move(documentPath)),
              erase};
    for (SettingsPage* section : pages_)
        page->addWidget(section);
    // The stretch keeps the sections at the top when the column is shorter than the viewport.
    page->addStretch(1);
    scrollArea_->setWidget(page_);
}

void SettingsView::refresh() {
    title_->setText(uiText("設定", "Settings"));
    // The name of the dialog that shows it, in the desktop's window list.
    setWindowTitle(title_->text());
    closeButton_->setText(uiText("閉じる", "Close"));
    // Each page sets its texts and its stored values in screen order.
    for (SettingsPage* section : pages_)
        section->refresh();
}

void SettingsView::recolor() {
    const bool dark = appearance_.isDark();
    const QColor card = Theme::card.resolve(dark);
    const SettingsInks inks = SettingsInks::of(dark);
    // The view, the viewport and the column all get the card colour, so no strip of another colour
    // shows between them.
    setBackgroundColor(this, card);
    setBackgroundColor(scrollArea_->viewport(), card);
    setBackgroundColor(page_, card);
    divider_->setColor(inks.stroke);
    setTextColor(title_, inks.ink);
    for (SettingsPage* section : pages_)
        section->recolor(inks);
}

} // namespace vell
