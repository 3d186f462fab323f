/*
 * Fills a window's toolbar with a graph switch, New Sheet, New Window, a keypad switch, a
 * Functions button with its menu, and Settings. The actions are children of this object, and this
 * object is a child of the toolbar, so they all go with it. Their texts, icons and tips are all
 * set in refresh. It runs again when a switch changes, the keypad's room changes, the language
 * changes or the toolbar's palette changes. New Sheet, New Window and Settings trigger the shared
 * actions in Commands and borrow their shortcuts for the tips. The Functions menu is rebuilt from
 * the catalog each time before it shows.
 */
#include "Window/WindowToolbar.h"

#include "Engine/L10n.h"
#include "Keypad/Catalogs.h"
#include "Keypad/EditorCommands.h"
#include "Settings/AppSettings.h"
#include "Settings/UiText.h"
#include "Settings/ViewSwitches.h"
#include "Stores/SheetSession.h"
#include "Window/AccessKeys.h"
#include "Window/RootView.h"
#include "Window/SheetColumn.h"
#include "Window/ToolbarIcons.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHoverEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <vector>

namespace vell {

namespace {

// Empty when there is no action or it has no shortcut; NativeText spells the keys as the platform
// does, e.g. "Ctrl+N".
QString shortcutOf(const QAction* action) {
    return action ? action->shortcut().toString(QKeySequence::NativeText) : QString();
}

// "新しいシート（Ctrl+N）" / "New sheet (Ctrl+N)".
QString withShortcut(std::string_view japanese, std::string_view english, const QAction* action) {
    const QString keys = shortcutOf(action);
    // Without keys the name stands alone, so there are never empty brackets.
    if (keys.isEmpty()) return uiText(japanese, english);
    // English puts a space and ASCII brackets before the keys; Japanese uses full-width brackets
    // with no space.
    return L10n::isEnglish() ? uiText(japanese, english) + " (" + keys + ")"
                             : uiText(japanese, english) + "（" + keys + "）";
}

} // namespace

// The menu is a child of the button, so it is deleted with the button rather than with this
// object.
WindowToolbar::WindowToolbar(QToolBar& toolbar, RootView& root, Commands commands, AppSettings& settings,
                             ViewSwitches& switches)
    : QObject(&toolbar), toolbar_(toolbar), root_(root), commands_(commands), preferences_(settings),
      switches_(switches), graph_(new QAction(this)), newSheet_(new QAction(this)),
      newWindow_(new QAction(this)), keypad_(new QAction(this)), functionButton_(new QToolButton(&toolbar)),
      functionMenu_(new QMenu(functionButton_)), settingsItem_(new QAction(this)) {
    // Switches: a screen reader tells whether each is on, also while the keypad gives way.
    graph_->setCheckable(true);
    // Only the two switches are checkable; the other items are plain commands.
    keypad_->setCheckable(true);
    toolbar_.addAction(graph_);
    toolbar_.addAction(newSheet_);
    toolbar_.addAction(newWindow_);
    toolbar_.addAction(keypad_);
    // InstantPopup opens the menu on any click on the button, not only on an arrow.
    functionButton_->setPopupMode(QToolButton::InstantPopup);
    functionButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    functionButton_->setMenu(functionMenu_);
    // The menu's arrow would crowd an icon-only bar; the button opens the menu on a click anyway.
    functionButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // The action that addWidget returns stands for the button in the bar.
    functions_ = toolbar_.addWidget(functionButton_);
    toolbar_.addAction(settingsItem_);

    // Only the switch is changed here; the check mark, icon and tip follow through
    // showGraphChanged and refresh.
    connect(graph_, &QAction::triggered, this, [this] { switches_.setShowGraph(!switches_.showGraph()); });
    connect(keypad_, &QAction::triggered, this, &WindowToolbar::toggleKeypad);
    connect(newSheet_, &QAction::triggered, this, [this] {
        // With no shared action the item does nothing, and withShortcut leaves its tip without
        // keys.
        if (commands_.newSheet) commands_.newSheet->trigger();
    });
    connect(newWindow_, &QAction::triggered, this, [this] {
        if (commands_.newWindow) commands_.newWindow->trigger();
    });
    connect(settingsItem_, &QAction::triggered, &root_, &RootView::openSettings);
    connect(functionMenu_, &QMenu::aboutToShow, this, &WindowToolbar::rebuildFunctionMenu);
    // Deferred to the event loop so findPointer runs after the menu has finished closing. Tying it
    // to the button drops the call if the button is gone by then.
    connect(functionMenu_, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, functionButton_, [this] { findPointer(); }); });

    connect(&switches_, &ViewSwitches::showGraphChanged, this, &WindowToolbar::refresh);
    connect(&switches_, &ViewSwitches::showKeypadChanged, this, &WindowToolbar::refresh);
    // Without a column there is no room signal, and keypadRoomText treats the keypad as shown.
    if (SheetColumn* column = root_.column())
        connect(column, &SheetColumn::keypadRoomChanged, this, &WindowToolbar::refresh);
    connect(&preferences_, &AppSettings::languageChanged, this, &WindowToolbar::refresh);
    connect(&root_.session(), &SheetSession::resultsChanged, this, &WindowToolbar::updateGraphVisibility);
    // The icons take the ink of the toolbar's palette, which follows light and dark.
    toolbar_.installEventFilter(this);
    // State first, then texts and icons; the menu is built once now as well as before each
    // showing.
    updateGraphVisibility();
    refresh();
    rebuildFunctionMenu();
}

QString WindowToolbar::functionEntryText(const std::string& label, const std::string& note) {
    // The label and note are joined by an em dash, and the whole entry is escaped as group titles
    // are, before AccessKeys::assign picks the menu's access keys.
    return AccessKeys::escaped(label + " \u2014 " + note);
}

void WindowToolbar::findPointer() {
    // The open menu held the pointer: the button was not told the pointer left it and would stay
    // highlighted until the pointer passed over it again.
    QToolButton& button = *functionButton_;
    const QPoint pointer = button.mapFromGlobal(QCursor::pos());
    // Goes on only in the stale case: the button still believes the pointer is over it, but the
    // pointer is outside its rectangle.
    if (!button.underMouse() || button.rect().contains(pointer)) return;
    // The flag is cleared first; then Leave and HoverLeave let the style drop its hover look, and
    // (-1, -1) lies outside any widget rectangle.
    button.setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), pointer);
    QCoreApplication::sendEvent(&button, &hoverLeave);
    button.update();
}

bool WindowToolbar::eventFilter(QObject* watched, QEvent* event) {
    // A palette change can change ButtonText, so the icons are drawn again in the new ink.
    if (watched == &toolbar_ && event->type() == QEvent::PaletteChange) refresh();
    return QObject::eventFilter(watched, event);
}

// One submenu per catalog group: the whole catalog in one list would stand taller than a screen.
void WindowToolbar::rebuildFunctionMenu() {
    // The menu holds the submenus' actions but not the submenus themselves.
    std::vector<QMenu*> old;
    // The submenus are gathered before clear(), which would otherwise leave them with no way to
    // reach them.
    for (QAction* action : functionMenu_->actions())
        if (QMenu* submenu = action->menu()) old.push_back(submenu);
    functionMenu_->clear();
    for (QMenu* submenu : old)
        delete submenu;
    for (const CatalogGroup& group : FunctionCatalog::categories()) {
        QMenu* submenu = functionMenu_->addMenu(AccessKeys::escaped(group.title));
        for (const FunctionItem& item : group.items) {
            QAction* entry = submenu->addAction(functionEntryText(item.label, item.note));
            // Captured by value, so each entry keeps its own snippet after the loop moves on.
            const InsertSnippet snippet{item.snippet, item.caretBack, false};
            connect(entry, &QAction::triggered, this,
                    [this, snippet] { emit root_.editorCommands().insertSnippet(snippet); });
        }
        // Access keys are given within each submenu, then among the group titles of the top menu.
        AccessKeys::assign(*submenu);
    }
    AccessKeys::assign(*functionMenu_);
}

QString WindowToolbar::keypadRoomText() const {
    const SheetColumn* column = root_.column();
    // A missing column counts as shown, which breaks out to the "Hide the keypad" text.
    switch (column ? column->keypadRoom() : SheetColumn::KeypadRoom::shown) {
    case SheetColumn::KeypadRoom::shown:
        break;
    case SheetColumn::KeypadRoom::largerWindow:
        return uiText("ウインドウにキーパッドを表示する余地がありません。広げると表示されます。",
                      "The window has no room for the keypad: make it larger to show it.");
    case SheetColumn::KeypadRoom::smallerKeypad:
        return uiText("この画面と表示倍率では、このサイズのキーパッドを表示する余地がありません。"
                      "設定で小さいキーパッドを選ぶと表示されます。",
                      "This screen has no room for a keypad of this size at this scale: choose a smaller "
                      "keypad in Settings to show it.");
    case SheetColumn::KeypadRoom::none:
        return uiText("この画面と表示倍率では、キーパッドを表示する余地がありません。",
                      "This screen has no room for the keypad at this scale.");
    }
    // Reached only for KeypadRoom::shown; every other case returns why the keypad cannot be seen.
    return uiText("キーパッドを隠す", "Hide the keypad");
}

void WindowToolbar::updateGraphVisibility() {
    graph_->setVisible(root_.session().hasPlots());
}

void WindowToolbar::toggleKeypad() {
    const SheetColumn* column = root_.column();
    // Where there is no column, or the keypad is not giving way, a click is a plain toggle of the
    // switch.
    if (!column || !column->keypadGivesWay()) {
        switches_.setShowKeypad(!switches_.showKeypad());
        return;
    }
    // The switch stays on; the click turned the button over.
    keypad_->setChecked(true);
    // Switching it off would change nothing to be seen, and it would stay away once there is room.
    // Under the button, or under the bar where a narrow bar put the button in its overflow menu.
    QWidget* button = toolbar_.widgetForAction(keypad_);
    // The tip hangs from the anchor's bottom-left corner.
    QWidget* anchor = button && button->isVisible() ? button : &toolbar_;
    QToolTip::showText(anchor->mapToGlobal(QPoint(0, anchor->height())), keypad_->toolTip(), anchor);
}

void WindowToolbar::refresh() {
    // ButtonText is the role the toolbar's palette sets for its ink, in light and in dark.
    const QColor ink = toolbar_.palette().color(QPalette::ButtonText);
    const bool graphShown = switches_.showGraph();
    const bool keypadShown = switches_.showKeypad();

    graph_->setChecked(graphShown);
    graph_->setText(uiText("グラフ", "Graph"));
    graph_->setIcon(ToolbarIcons::graph(ink, graphShown));
    graph_->setToolTip(graphShown ? uiText("グラフを隠す", "Hide the graph")
                                  : uiText("グラフを表示", "Show the graph"));

    newSheet_->setText(uiText("新しいシート", "New Sheet"));
    newSheet_->setIcon(ToolbarIcons::newSheet(ink));
    newSheet_->setToolTip(withShortcut("新しいシート", "New sheet", commands_.newSheet));

    newWindow_->setText(uiText("新しいウインドウ", "New Window"));
    newWindow_->setIcon(ToolbarIcons::newWindow(ink));
    newWindow_->setToolTip(withShortcut("新しいウインドウ", "New window", commands_.newWindow));

    // The check follows the switch even while the keypad has given way, and the tip then says why
    // it cannot be seen.
    keypad_->setChecked(keypadShown);
    keypad_->setText(uiText("キーパッド", "Keypad"));
    keypad_->setIcon(ToolbarIcons::keypad(ink, keypadShown));
    // With the switch on, the tip is either "Hide the keypad" or the reason the keypad has no
    // room.
    const QString keypadTip = keypadShown ? keypadRoomText() : uiText("キーパッドを表示", "Show the keypad");
    // A tip still up from before would tell what no longer holds.
    if (keypadTip != keypad_->toolTip() && QToolTip::isVisible() && QToolTip::text() == keypad_->toolTip())
        QToolTip::hideText();
    keypad_->setToolTip(keypadTip);

    functionButton_->setText(uiText("関数", "Functions"));
    functionButton_->setIcon(ToolbarIcons::functions(ink));
    functionButton_->setToolTip(uiText("関数をカーソル位置に挿入", "Insert a function at the cursor"));

    settingsItem_->setText(uiText("設定", "Settings"));
    settingsItem_->setIcon(ToolbarIcons::settings(ink));
    settingsItem_->setToolTip(withShortcut("設定", "Settings", commands_.settings));
}

} // namespace vell
