/*
 * Builds one main window on the shared document: the constructor makes its own sheet session and
 * root view, a fixed toolbar, the menus and the keyboard-only shortcuts, and connects them to the
 * settings, appearance and sheet list. Every command is a QAction kept in actions_ and looked up
 * by its Command through action(), so the menus and keys must exist before the texts, the history
 * state or the toolbar items are set. Undo and Redo act on the focused line edit when there is
 * one, else on the session. The Sheets menu mirrors the list's first nine sheets and is rebuilt on
 * a later event-loop turn.
 */
#include "MainWindow.h"

#include "Appearance/Appearance.h"
#include "Appearance/FocusRing.h"
#include "Appearance/Theme.h"
#include "Engine/L10n.h"
#include "Keypad/Keypad.h"
#include "MenuEscape.h"
#include "Settings/AppSettings.h"
#include "Settings/ViewSwitches.h"
#include "Stores/DocumentStore.h"
#include "Stores/SheetListModel.h"
#include "Stores/SheetSession.h"
#include "Window/AccessKeys.h"
#include "Window/PaneFocus.h"
#include "Window/RootView.h"
#include "Window/SheetColumn.h"
#include "Window/SheetTabBar.h"
#include "Window/SidebarView.h"
#include "Window/StatusBar.h"
#include "Window/StorageNoticeList.h"
#include "Window/ToolbarIcons.h"
#include "Window/VellWindow.h"
#include "Window/WindowFocusReporter.h"
#include "Window/WindowPalette.h"
#include "Window/WindowToolbar.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSizePolicy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace vell {

namespace {

// At most this many sheets are listed, because their shortcuts run from Control+1 to Control+9.
constexpr std::size_t sheetsMenuLength = 9;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// Picks the Japanese or the English text through L10n and returns it as a QString.
QString label(std::string_view japanese, std::string_view english) {
    return qText(L10n::text(japanese, english));
}

} // namespace

// Members are initialised in declaration order, which this list follows: the session must exist
// before the root view takes it, and the focus reporter's callback calls session_->focus(). The
// menus start untitled; retranslate() names them.
MainWindow::MainWindow(const AppContext& app, OpenWindow openWindow, QWidget* parent)
    : QMainWindow(parent), app_(app), store_(app.store), openWindow_(std::move(openWindow)),
      session_(std::make_unique<SheetSession>(store_, app.evaluations)),
      rootView_(new RootView(app, *session_, this)), toolbar_(new QToolBar(this)),
      sidebarToggle_(new QAction(this)),
      focusReporter_(new WindowFocusReporter(*this, [this] { session_->focus(); })),
      fileMenu_(menuBar()->addMenu(QString())), editMenu_(menuBar()->addMenu(QString())),
      sheetsMenu_(menuBar()->addMenu(QString())), helpMenu_(menuBar()->addMenu(QString())) {
    setWindowTitle(QString());
    // The desktop titles the window with the application's name; a screen reader reads the same.
    setAccessibleName(QGuiApplication::applicationDisplayName());
    resize(VellWindow::defaultSize);
    setMinimumSize(VellWindow::minimumSize);
    setCentralWidget(rootView_);
    // QMainWindow would otherwise offer its menu of toolbars on a right click.
    setContextMenuPolicy(Qt::NoContextMenu);

    // Fixed in place and left out of the toggle actions, so the user can neither move, float nor
    // hide it.
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->toggleViewAction()->setVisible(false);
    toolbar_->setIconSize(QSize(ToolbarIcons::size, ToolbarIcons::size));
    addToolBar(Qt::TopToolBarArea, toolbar_);
    sidebarToggle_->setCheckable(true);
    // Starts in the root view's state; the two connections below keep it in step afterwards.
    sidebarToggle_->setChecked(rootView_->isSidebarVisible());
    toolbar_->addAction(sidebarToggle_);
    // An expanding spacer pushes every item added after it to the trailing end.
    auto* spacer = new QWidget(toolbar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar_->addWidget(spacer);
    connect(sidebarToggle_, &QAction::triggered, this,
            [this](bool visible) { rootView_->setSidebarVisible(visible); });
    connect(rootView_, &RootView::sidebarVisibilityChanged, this, &MainWindow::updateSidebarToggle);
    // A layout change can turn the split view on or off, which decides whether the toggle shows at
    // all.
    connect(rootView_, &RootView::layoutChanged, this, &MainWindow::updateSidebarToggle);

    // updateHistoryActions() and the WindowToolbar below look actions up by Command, so the menus
    // must be built first.
    buildMenus();
    connect(session_.get(), &SheetSession::undoStateChanged, this, &MainWindow::updateHistoryActions);
    // Every focus change in the application reaches every window; focusedField() keeps only a
    // field that belongs to this window and has the focus.
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::followFocusedField);
    updateHistoryActions();
    // The toolbar's New Sheet, New Window and Settings items are the same actions the menus
    // trigger.
    windowToolbar_ =
        new WindowToolbar(*toolbar_, *rootView_,
                          WindowToolbar::Commands{action(Command::newSheet), action(Command::newWindow),
                                                  action(Command::settings)},
                          app_.settings, app_.switches);
    // After the WindowToolbar, so its buttons exist when their tab order is set.
    buildKeyboardRoad();
    connect(&app_.settings, &AppSettings::languageChanged, this, &MainWindow::retranslate);
    // The Sheets menu follows the list's changes only.
    SheetListModel& sheets = app_.sheetList;
    connect(&sheets, &QAbstractItemModel::rowsInserted, this, &MainWindow::sheetListChanged);
    connect(&sheets, &QAbstractItemModel::rowsRemoved, this, &MainWindow::sheetListChanged);
    connect(&sheets, &QAbstractItemModel::rowsMoved, this, &MainWindow::sheetListChanged);
    connect(&sheets, &QAbstractItemModel::dataChanged, this, &MainWindow::sheetListChanged);
    connect(&sheets, &QAbstractItemModel::modelReset, this, &MainWindow::sheetListChanged);
    connect(&app_.appearance, &Appearance::changed, this, &MainWindow::applyAppearance);
    // Run once now, so the palette, focus ring and texts are in place before the window first
    // shows.
    applyAppearance();
    retranslate();
}

MainWindow::~MainWindow() {
    // Children that go after the session and the actions (an open dialog) move the focus as they hide.
    disconnect(qApp, nullptr, this, nullptr);
    // The views hold the session; they go first.
    delete takeCentralWidget();
}

// A linear search over the few commands; nullptr for one not added yet, so a caller that
// dereferences the result must run after buildMenus() and buildKeyboardRoad().
QAction* MainWindow::action(Command command) const {
    for (const auto& [each, action] : actions_)
        if (each == command) return action;
    return nullptr;
}

void MainWindow::reportFocusIfActive() {
    focusReporter_->reportIfActive();
}

void MainWindow::buildMenus() {
    // Adds an untitled item (retranslate() names it), limits its shortcut to this window so each
    // open window keeps its own, and records it under its Command.
    const auto add = [this](QMenu* menu, Command command, const QKeySequence& shortcut, auto slot) {
        auto* action = menu->addAction(QString());
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        actions_.emplace_back(command, action);
    };
    add(fileMenu_, Command::newSheet, QKeySequence(Qt::CTRL | Qt::Key_N), [this] { newSheet(); });
    add(fileMenu_, Command::newWindow, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), [this] {
        if (openWindow_) openWindow_();
    });
    fileMenu_->addSeparator();
    add(fileMenu_, Command::closeWindow, QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
    // Ends the whole application, not just this window.
    add(fileMenu_, Command::quit, QKeySequence(Qt::CTRL | Qt::Key_Q), [] { QCoreApplication::quit(); });
    add(editMenu_, Command::undo, QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undoOrRedo(true); });
    add(editMenu_, Command::redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        [this] { undoOrRedo(false); });
    editMenu_->addSeparator();
    add(editMenu_, Command::settings, QKeySequence(Qt::CTRL | Qt::Key_Comma),
        [this] { rootView_->openSettings(); });
    add(helpMenu_, Command::help, QKeySequence(Qt::CTRL | Qt::Key_Slash), [this] { rootView_->openHelp(); });
    // QuitRole lets the platform move Quit to where it keeps that command, such as the macOS
    // application menu.
    action(Command::quit)->setMenuRole(QAction::QuitRole);
    // Built once here; later changes reach it through sheetListChanged().
    rebuildSheetsMenu();
    MenuEscape::install(*menuBar());
}

void MainWindow::buildKeyboardRoad() {
    // Reached by Tab, never by a click: a click on an item leaves the focus where it was. In the order
    // shown, whatever order they were made in.
    QWidget* before = nullptr;
    for (QAction* item : toolbar_->actions()) {
        // Only items shown as tool buttons take part; the spacer yields no button and is skipped.
        auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(item));
        if (!button) continue;
        button->setFocusPolicy(Qt::TabFocus);
        // Chains each button after the previous one, so Tab follows the order in which the toolbar
        // lists its items.
        if (before) QWidget::setTabOrder(before, button);
        before = button;
    }
    // Shown in place of the items the toolbar has no room for.
    if (auto* more = toolbar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setFocusPolicy(Qt::TabFocus);

    SheetColumn& column = *rootView_->column();
    // The panes are listed from the toolbar at the top to the status bar at the bottom; paneFocus_
    // stays null until this line runs.
    paneFocus_ = new PaneFocus(
        *this,
        std::vector<QWidget*>{toolbar_, rootView_->storageNotices(), rootView_->sidebarPlace(),
                              column.tabBarPlace(), column.editor(), rootView_->keypad(), column.statusBar()},
        column.editor());
    // Like add in buildMenus(), but the action goes on the window itself rather than a menu, so
    // its keys work though no menu shows it; one command may have several key sequences.
    const auto key = [this](Command command, const QList<QKeySequence>& keys, auto slot) {
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
        actions_.emplace_back(command, action);
    };
    key(Command::nextPane, {QKeySequence(Qt::Key_F6)}, [this] { paneFocus_->nextPane(true); });
    key(Command::previousPane, {QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        [this] { paneFocus_->nextPane(false); });
    key(Command::nextSheet, {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        [this] { selectAdjacentSheet(1); });
    // Shift+Tab usually arrives as Backtab, so both forms of Control+Shift+Tab are bound.
    key(Command::previousSheet,
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        [this] { selectAdjacentSheet(-1); });
    key(Command::renameSheet, {QKeySequence(Qt::Key_F2)}, [this] { renameSheet(); });
    key(Command::contextMenu, {QKeySequence(Qt::SHIFT | Qt::Key_F10)}, [this] { openContextMenu(); });
}

bool MainWindow::focusNextPrevChild(bool next) {
    // PaneFocus may keep Tab inside the current pane; only when it declines does Qt's usual order
    // apply.
    if (paneFocus_ && paneFocus_->moveWithin(next)) return true;
    return QMainWindow::focusNextPrevChild(next);
}

void MainWindow::selectAdjacentSheet(int step) {
    const std::vector<Sheet>& sheets = store_.sheets();
    const auto count = static_cast<std::ptrdiff_t>(sheets.size());
    // With fewer than two sheets there is nowhere to step to.
    if (count < 2) return;
    const auto shown = std::find_if(sheets.begin(), sheets.end(),
                                    [this](const Sheet& sheet) { return sheet.id == session_->sheetID(); });
    // A sheet missing from the store counts as the first one.
    const std::ptrdiff_t at = shown == sheets.end() ? 0 : shown - sheets.begin();
    // Wraps round both ends, since % keeps the sign: with count 3, at 0 and step -1, ((0 - 1) % 3
    // + 3) % 3 = 2, the last sheet; at 2 with step 1, (3 % 3 + 3) % 3 = 0.
    session_->select(sheets[static_cast<std::size_t>(((at + step) % count + count) % count)].id);
}

void MainWindow::renameSheet() {
    const std::optional<Uuid> id = session_->sheetID();
    if (!id) return;
    SidebarView* sidebar = rootView_->sidebar();
    // Renames in the sidebar's list only while that list shows and the focus is inside the
    // sidebar; in every other case the tab bar starts the rename.
    if (sidebar->sheetList()->isVisible() && sidebar->isAncestorOf(QApplication::focusWidget())) {
        sidebar->startRename(*id);
        return;
    }
    rootView_->column()->tabBar()->startRename(*id);
}

void MainWindow::openContextMenu() {
    QWidget* focus = QApplication::focusWidget();
    // The shortcut belongs to this window, but the focus widget is application-wide, so a focus
    // elsewhere is ignored.
    if (!focus || focus->window() != this) return;
    // Where the Menu key opens it: at the control's caret, or the part of it the keys are on.
    const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    // Sent as a keyboard-reason event with local and global positions, so the focused control
    // opens its own menu as it would for the Menu key.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
    QCoreApplication::sendEvent(focus, &request);
}

void MainWindow::retranslate() {
    // Each with its access key: Japanese menus put the letter after the words.
    fileMenu_->setTitle(label("ファイル(&F)", "&File"));
    editMenu_->setTitle(label("編集(&E)", "&Edit"));
    sheetsMenu_->setTitle(label("シート(&S)", "&Sheets"));
    helpMenu_->setTitle(label("ヘルプ(&H)", "&Help"));
    action(Command::newSheet)->setText(label("新しいシート(&N)", "&New Sheet"));
    action(Command::newWindow)->setText(label("新しいウインドウ(&W)", "New &Window"));
    action(Command::closeWindow)->setText(label("ウインドウを閉じる(&C)", "&Close Window"));
    action(Command::quit)->setText(label("終了(&Q)", "&Quit"));
    action(Command::undo)->setText(label("取り消す(&U)", "&Undo"));
    action(Command::redo)->setText(label("やり直す(&R)", "&Redo"));
    action(Command::settings)->setText(label("設定(&S)…", "&Settings…"));
    action(Command::help)->setText(label("Vell の使い方(&H)", "Vell &Help"));
    // The sidebar toggle's text depends on the language too.
    updateSidebarToggle();
}

std::vector<std::pair<Uuid, std::string>> MainWindow::sheetsMenuSource() const {
    std::vector<std::pair<Uuid, std::string>> source;
    const SheetListModel& sheets = app_.sheetList;
    // Reads at most sheetsMenuLength rows; with 12 sheets, rows 0 to 8.
    for (int row = 0; row < std::min(sheets.rowCount(), static_cast<int>(sheetsMenuLength)); ++row)
        source.emplace_back(*sheets.sheetID(row), sheets.storedName(row));
    return source;
}

void MainWindow::sheetListChanged() {
    // Nothing is queued while a rebuild is already pending or while the first nine ids and names
    // are unchanged, so changes to later sheets cost nothing.
    if (sheetsMenuRebuildQueued_ || sheetsMenuSource() == sheetsMenuSource_) return;
    sheetsMenuRebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so a change made during it can queue another.
        sheetsMenuRebuildQueued_ = false;
        rebuildSheetsMenu();
    });
}

void MainWindow::rebuildSheetsMenu() {
    // The menu owns the items it made, so clear() deletes them together with their connections.
    sheetsMenu_->clear();
    sheetsMenuSource_ = sheetsMenuSource();
    for (std::size_t i = 0; i < sheetsMenuSource_.size(); ++i) {
        // Copied: a lambda cannot capture a structured binding in every compiler this builds with.
        const Uuid id = sheetsMenuSource_[i].first;
        // The sheet's number is its access key, as it is its shortcut's.
        QAction* item = sheetsMenu_->addAction(QStringLiteral("&%1 ").arg(i + 1) +
                                               AccessKeys::escaped(sheetsMenuSource_[i].second));
        // Qt::Key_1 + i walks the digit keys, so i from 0 to 8 gives Control+1 to Control+9.
        item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))));
        item->setShortcutContext(Qt::WindowShortcut);
        // The id is captured by value, so the item selects its sheet even after sheetsMenuSource_
        // is replaced.
        connect(item, &QAction::triggered, this, [this, id] { selectSheetFromMenu(id); });
    }
}

void MainWindow::newSheet() {
    rootView_->newSheet();
}

void MainWindow::undoOrRedo(bool undo) {
    // A field being edited (a rename, a line name) has an undo history of its own.
    if (QLineEdit* field = focusedField()) {
        undo ? field->undo() : field->redo();
        return;
    }
    undo ? session_->undo() : session_->redo();
}

QLineEdit* MainWindow::focusedField() const {
    // focusWidget() is this window's last focused child even while another window is active;
    // hasFocus() keeps it only while it has the keyboard focus now.
    auto* field = qobject_cast<QLineEdit*>(focusWidget());
    return field && field->hasFocus() ? field : nullptr;
}

void MainWindow::followFocusedField() {
    QLineEdit* field = focusedField();
    // Moves the textChanged connection to the new field so typing updates Undo and Redo;
    // historyField_ is a QPointer, so a field already deleted reads as null and is not
    // disconnected.
    if (field != historyField_) {
        if (historyField_) disconnect(historyField_, nullptr, this, nullptr);
        historyField_ = field;
        if (field) connect(field, &QLineEdit::textChanged, this, &MainWindow::updateHistoryActions);
    }
    // Runs on every focus change as well, since the history shown switches between a field and the
    // session.
    updateHistoryActions();
}

void MainWindow::updateHistoryActions() {
    QLineEdit* field = focusedField();
    // While a field with typed text has the focus, Undo follows that field even if the session
    // could undo.
    action(Command::undo)->setEnabled(field ? field->isUndoAvailable() : session_->canUndo());
    action(Command::redo)->setEnabled(field ? field->isRedoAvailable() : session_->canRedo());
}

void MainWindow::selectSheetFromMenu(const Uuid& id) {
    session_->select(id);
}

void MainWindow::applyAppearance() {
    const bool dark = app_.appearance.isDark();
    setPalette(WindowPalette::make(dark));
    // The button the keys are on, on the toolbar or a notice, shows the ring every control of the window
    // shows.
    const QString ring = QStringLiteral("QToolButton:focus { border: %1px solid %2; border-radius: 6px; }")
                             .arg(FocusRing::width)
                             .arg(Theme::accent.resolve(dark).name());
    toolbar_->setStyleSheet(ring);
    rootView_->storageNotices()->setStyleSheet(ring);
    // The toggle's icon is drawn in the palette's button text colour, so it is drawn again for the
    // new palette.
    updateSidebarToggle();
    update();
}

void MainWindow::updateSidebarToggle() {
    const bool split = rootView_->usesSplitView();
    const bool visible = rootView_->isSidebarVisible();
    sidebarToggle_->setVisible(split);
    sidebarToggle_->setChecked(visible);
    sidebarToggle_->setIcon(ToolbarIcons::sidebar(palette().color(QPalette::ButtonText)));
    sidebarToggle_->setText(visible ? label("サイドバーを隠す", "Hide the sidebar")
                                    : label("サイドバーを表示", "Show the sidebar"));
}

} // namespace vell
