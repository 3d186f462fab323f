/*
 * Builds the help screen: a header with a title and a close button, a divider, and a scroll area
 * whose content lists each help group as an upper-cased title over rows of an example beside its
 * note. The constructor lays out the fixed parts once and calls rebuild, which recreates all the
 * scrolled content and refills inkLabels_ and secondaryLabels_; recolor then walks those two lists
 * to paint each label in the current theme. A language change reruns rebuild only when
 * L10n::isEnglish() differs from the cached english_, and an appearance change reruns recolor
 * alone. Clicking Close or pressing the cancel shortcut emits closeRequested.
 */
#include "Screens/HelpView.h"

#include "Appearance/Appearance.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Engine/L10n.h"
#include "Screens/HelpTable.h"
#include "Screens/ScreenParts.h"
#include "Settings/AppSettings.h"
#include "Settings/UiText.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace vell {

namespace {

// Fixed width in pixels of the monospaced example column, so every note starts at the same x in
// all groups.
constexpr int exampleWidth = 240;

} // namespace

HelpView::HelpView(AppSettings& settings, Appearance& appearance, QWidget* parent)
    : QWidget(parent), settings_(settings), appearance_(appearance), title_(new QLabel(this)),
      closeButton_(new QPushButton(this)), divider_(new Divider(this)), scrollArea_(new QScrollArea(this)) {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    title_->setFont(Fonts::system(15, QFont::DemiBold));
    header->addWidget(title_);
    header->addStretch(1);
    // The platform's cancel key (Escape on most desktops) presses Close as well.
    closeButton_->setShortcut(QKeySequence::Cancel);
    // Keeps the button from becoming a dialog's default button when it has focus, so Return does
    // not close the help.
    closeButton_->setAutoDefault(false);
    header->addWidget(closeButton_);
    root->addLayout(header);
    root->addWidget(divider_);

    scrollArea_->setFrameShape(QFrame::NoFrame);
    // The content is resized to the viewport's width, so the word-wrapped notes wrap at the
    // visible width and nothing has to scroll sideways.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    root->addWidget(scrollArea_, 1);

    connect(closeButton_, &QPushButton::clicked, this, &HelpView::closeRequested);
    connect(&settings_, &AppSettings::languageChanged, this, &HelpView::rebuildIfLanguageChanged);
    connect(&appearance_, &Appearance::changed, this, &HelpView::recolor);

    // Cached before the first rebuild so that a later languageChanged that keeps the same language
    // rebuilds nothing.
    english_ = L10n::isEnglish();
    rebuild();
}

void HelpView::rebuildIfLanguageChanged() {
    // A languageChanged with no real switch keeps the current content and its scroll position.
    if (L10n::isEnglish() == english_) return;
    english_ = L10n::isEnglish();
    rebuild();
}

void HelpView::rebuild() {
    title_->setText(uiText("Vell の使い方", "How to Use Vell"));
    // The name of the dialog that shows it, in the desktop's window list.
    setWindowTitle(title_->text());
    closeButton_->setText(uiText("閉じる", "Close"));

    // title_ outlives every rebuild, so it heads the ink list again; the old content's labels are
    // dropped here because setWidget below replaces their parent.
    inkLabels_ = {title_};
    secondaryLabels_.clear();

    // Layouts align tops, not baselines: the note is lowered so that its first line sits on the
    // example's first baseline.
    const int noteDrop = std::max(0, QFontMetrics(Fonts::monospaced(12.5)).ascent() -
                                         QFontMetrics(Fonts::system(12)).ascent());

    // Created without a parent; the scroll area takes it in setWidget.
    auto* content = new QWidget;
    auto* groups = new QVBoxLayout(content);
    groups->setContentsMargins(20, 20, 20, 20);
    groups->setSpacing(22);
    for (const HelpTable::Group& group : HelpTable::groups()) {
        auto* section = new QVBoxLayout;
        section->setSpacing(9);
        // The title is stored in secondaryLabels_, not inkLabels_, so recolor paints it in the
        // secondary ink.
        auto* title = new QLabel(group.title.toUpper());
        title->setFont(Fonts::system(11, QFont::DemiBold));
        secondaryLabels_.push_back(title);
        section->addWidget(title);
        for (const HelpTable::Entry& entry : group.entries) {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            auto* example = new QLabel(entry.example);
            example->setFont(Fonts::monospaced(12.5));
            example->setFixedWidth(exampleWidth);
            example->setWordWrap(true);
            example->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // QLabel's default format would read text with tags as rich text; plain text shows an
            // example's < or & as typed.
            example->setTextFormat(Qt::PlainText);
            auto* note = new QLabel(entry.note);
            note->setFont(Fonts::system(12));
            note->setWordWrap(true);
            note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            note->setTextFormat(Qt::PlainText);
            // For example, with a monospaced ascent of 12 and a system ascent of 10 the note drops
            // 2 pixels; std::max makes the drop 0 when the system font is the taller one.
            note->setContentsMargins(0, noteDrop, 0, 0);
            // Both widgets are top-aligned so a wrapped example or note does not centre its
            // shorter neighbour vertically.
            row->addWidget(example, 0, Qt::AlignTop);
            row->addWidget(note, 1, Qt::AlignTop);
            inkLabels_.push_back(example);
            secondaryLabels_.push_back(note);
            section->addLayout(row);
        }
        groups->addLayout(section);
    }
    // Keeps the groups at the top when the content is shorter than the viewport.
    groups->addStretch(1);

    // The old content goes with the scroll area's take-over.
    scrollArea_->setWidget(content);
    // Kept so recolor can paint the new content's background; recolor runs at once because the
    // fresh labels have no colours yet.
    content_ = content;
    recolor();
}

void HelpView::recolor() {
    const bool dark = appearance_.isDark();
    setBackgroundColor(this, Theme::card.resolve(dark));
    // The viewport and the content are separate widgets from the view, so each is given the card
    // colour too.
    setBackgroundColor(scrollArea_->viewport(), Theme::card.resolve(dark));
    setBackgroundColor(content_, Theme::card.resolve(dark));
    divider_->setColor(Theme::separator.resolve(dark));
    for (QLabel* label : inkLabels_)
        setTextColor(label, Theme::ink.resolve(dark));
    for (QLabel* label : secondaryLabels_)
        setTextColor(label, Theme::secondaryInk.resolve(dark));
}

} // namespace vell
