/*
 * Builds the sidebar: a scrolling column with a "Sheets" header and list and a "Named Values"
 * header and list, plus a "New Sheet" button below the scroll area. Both lists are sized to show
 * all their rows at once, and fitRows resizes them whenever rows come, go or reset. Clicks, keys
 * and the context menu on sheet rows select, rename, duplicate or delete sheets through the
 * session and the store; clicking or choosing a named value emits an insert command. Renaming uses
 * the sheet delegate's editor: renamingSheetID_ and renameEditor_ track the one open field, and
 * commitRename, editorClosed, cancelRename, sheetsRemoved and the event filter each clear or guard
 * that pair.
 */
#include "Window/SidebarView.h"

#include "Appearance/Appearance.h"
#include "Appearance/FocusRing.h"
#include "Appearance/Fonts.h"
#include "Appearance/Theme.h"
#include "Engine/L10n.h"
#include "Keypad/EditorCommands.h"
#include "Settings/AppSettings.h"
#include "Settings/Preferences.h"
#include "Settings/UiText.h"
#include "Stores/DocumentStore.h"
#include "Stores/SheetListModel.h"
#include "Stores/SheetSession.h"
#include "Window/NamedValueModel.h"
#include "Window/SheetRename.h"
#include "Window/SidebarDelegates.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace vell {

namespace {

constexpr qreal headerSize = 11;
constexpr int headerLeading = 16;
constexpr int headerTop = 10;
constexpr int headerBottom = 4;
constexpr qreal buttonTextSize = 12;
constexpr int buttonHorizontalPadding = 14;
constexpr int buttonVerticalPadding = 10;
// Light and dark fills for the sidebar, resolved from the appearance on each paint.
constexpr ColorPair sidebarFill{0xF3F2EEFF, 0x26262AFF};

void setTextColor(QWidget& widget, const QColor& color) {
    // Both roles are set: labels draw with WindowText, item views with Text.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

// A list that shows all its rows at once (the sidebar scrolls as a whole) on the sidebar's own fill.
void makePlainList(QListView& list) {
    list.setFrameShape(QFrame::NoFrame);
    // No view selection: the highlighted sheet row comes from the session, and the delegate paints
    // it.
    list.setSelectionMode(QAbstractItemView::NoSelection);
    // No edit triggers: an editor opens only through an explicit edit() call, as in startRename.
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setUniformItemSizes(true);
    // Reached by Tab, never by a click, which leaves the editor its caret.
    list.setFocusPolicy(Qt::TabFocus);
    list.setMouseTracking(true);
    // Transparent, so the sidebar's own fill shows through.
    list.viewport()->setAutoFillBackground(false);
    list.setAutoFillBackground(false);
    list.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// "+ New Sheet" under the list: the whole width is the button.
class NewSheetRowButton : public QAbstractButton {
public:
    NewSheetRowButton(Appearance& appearance, QWidget* parent)
        : QAbstractButton(parent), appearance_(appearance) {
        setFocusPolicy(Qt::TabFocus);
        setFont(Fonts::system(buttonTextSize));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&appearance_, &Appearance::changed, this, [this] { update(); });
    }

    // The text width plus 48. The text starts 32 px in (16 to the plus sign, 9 for the sign, 7 of
    // gap), which leaves 16 px after it.
    QSize sizeHint() const override {
        return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * buttonHorizontalPadding + 20,
                QFontMetrics(font()).height() + 2 * buttonVerticalPadding};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor ink = Theme::ink.resolve(appearance_.isDark());
        // A pressed button draws both the plus sign and the text at half alpha.
        if (isDown()) ink.setAlphaF(0.5f);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal middle = height() / 2.0;
        const qreal left = buttonHorizontalPadding + 2;
        constexpr qreal arm = 4.5;
        painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
        // Two strokes 2 × arm = 9 px long, crossing at left + arm on the vertical middle.
        painter.drawLine(QPointF(left, middle), QPointF(left + 2 * arm, middle));
        painter.drawLine(QPointF(left + arm, middle - arm), QPointF(left + arm, middle + arm));
        painter.setFont(font());
        painter.drawText(QRect(static_cast<int>(left + 2 * arm + 7), 0, width(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus())
            FocusRing::paint(painter, QRectF(rect().adjusted(8, 2, -8, -2)), 6, appearance_.isDark());
    }

private:
    Appearance& appearance_;
};

// The named values: a row that moved to another line shows what it showed; its help is read when it
// is shown, so only rows whose text changed are painted again. Return or Space on a row puts its name in,
// as a click does.
class NamedValueListView : public QListView {
public:
    using QListView::QListView;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Plain Return, Enter or Space emits clicked for the current row, so keys and clicks both
        // reach insertNamedValue. The keypad modifier is allowed because keypad Enter carries it.
        // Any other key, or one with other modifiers, goes to QListView.
        const bool choose =
            event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (choose && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            currentIndex().isValid()) {
            emit clicked(currentIndex());
            return;
        }
        QListView::keyPressEvent(event);
    }

    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override {
        // A change limited to lineRole or the tooltip role skips the base handling, and so the
        // repaint. An empty role list means all roles and always goes through.
        const bool unseen = !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
            return role == NamedValueModel::lineRole || role == Qt::ToolTipRole;
        });
        if (!unseen) QListView::dataChanged(topLeft, bottomRight, roles);
    }
};

} // namespace

// The sheet rows: dragged by hand (the list selects nothing, which Qt's own drag needs), dropped into
// the gap under the pointer by the model's move, never removed by the view afterwards.
class SidebarView::SheetListView : public QListView {
public:
    explicit SheetListView(Appearance& appearance, QWidget* parent)
        : QListView(parent), appearance_(appearance) {
        // Drops are accepted on both the view and its viewport. Qt's own drag is off because drags
        // start in mouseMoveEvent.
        setAcceptDrops(true);
        viewport()->setAcceptDrops(true);
        setDragEnabled(false);
    }

    // Closes the open field without storing what it holds.
    void abandonEditor(QWidget* editor) {
        // Does nothing unless an editor is given and the view is in its editing state.
        if (editor && state() == EditingState) closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }

    // The gap a drop at that point goes into: 0 before the first row up to the row count after the last.
    int gapAt(const QPoint& point) const {
        const QModelIndex index = indexAt(point);
        // Outside any row: above the top gives 0, anywhere else the row count. Within a row whose
        // centre is at y 50 (row 2), y 40 gives gap 2 and y 60 gives gap 3.
        if (!index.isValid()) return point.y() < 0 ? 0 : model()->rowCount();
        return point.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A click anywhere in the list takes the focus from an open field, which stores its name. A right
        // click leaves it: its menu may rename another row, which abandons this one.
        if (state() == EditingState && event->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
        pressPosition_ = event->position().toPoint();
        // indexAt on empty space is invalid and gives row −1, so only a left press on a row arms a
        // drag.
        pressedRow_ = event->button() == Qt::LeftButton ? indexAt(pressPosition_).row() : -1;
        QListView::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        // No drag starts while a field is open or before the pointer has moved startDragDistance
        // from the press.
        if (pressedRow_ >= 0 && (event->buttons() & Qt::LeftButton) && state() != EditingState &&
            (event->position().toPoint() - pressPosition_).manhattanLength() >=
                QApplication::startDragDistance()) {
            const QModelIndex index = model()->index(pressedRow_, 0);
            // Cleared before exec so one press starts one drag.
            pressedRow_ = -1;
            auto* drag = new QDrag(this);
            drag->setMimeData(model()->mimeData({index}));
            const QRect row = visualRect(index);
            // The preview is the row exactly as painted, with the hot spot at the pressed point
            // inside it.
            drag->setPixmap(viewport()->grab(row));
            drag->setHotSpot(pressPosition_ - row.topLeft());
            drag->exec(Qt::MoveAction);
            // exec blocks until the drag ends; the view is then put back in its idle state for
            // ordinary mouse handling.
            setState(NoState);
            return;
        }
        QListView::mouseMoveEvent(event);
    }

    // Entering runs the same format check and gap tracking as moving.
    void dragEnterEvent(QDragEnterEvent* event) override { dragMoveEvent(event); }

    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!event->mimeData() ||
            !event->mimeData()->hasFormat(QString::fromLatin1(SheetListModel::rowsFormat))) {
            event->ignore();
            return;
        }
        // The recorded gap drives the indicator line painted in paintEvent.
        dropGap_ = gapAt(event->position().toPoint());
        event->setDropAction(Qt::MoveAction);
        event->accept();
        viewport()->update();
    }

    void dragLeaveEvent(QDragLeaveEvent*) override {
        // Leaving clears the indicator.
        dropGap_ = -1;
        viewport()->update();
    }

    void dropEvent(QDropEvent* event) override {
        dropGap_ = -1;
        viewport()->update();
        // The indicator is cleared first, and the gap is worked out again from the drop point. The
        // rows move only if the model's dropMimeData accepts them at that gap (column 0, root
        // parent).
        const int gap = gapAt(event->position().toPoint());
        if (!event->mimeData() || !model()->dropMimeData(event->mimeData(), Qt::MoveAction, gap, 0, {})) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
    }

    void paintEvent(QPaintEvent* event) override {
        QListView::paintEvent(event);
        if (dropGap_ < 0) return;
        const int rows = model()->rowCount();
        int y = 0;
        // With 3 rows, gap 3 puts the line at the bottom of row 2 plus 1; gap 1 puts it at the top
        // of row 1. With no rows it stays at y 0. The 2 px line straddles y and is inset 8 px on
        // each side.
        if (rows > 0)
            y = dropGap_ < rows ? visualRect(model()->index(dropGap_, 0)).top()
                                : visualRect(model()->index(rows - 1, 0)).bottom() + 1;
        QPainter painter(viewport());
        painter.fillRect(QRect(8, std::max(0, y - 1), viewport()->width() - 16, 2),
                         Theme::accent.resolve(appearance_.isDark()));
    }

private:
    Appearance& appearance_;
    QPoint pressPosition_;
    int pressedRow_ = -1;
    int dropGap_ = -1;
};

SidebarView::SidebarView(SheetSession& session, SheetListModel& sheets, AppSettings& settings,
                         Appearance& appearance, EditorCommands& commands, QWidget* parent)
    : QWidget(parent), store_(session.store()), session_(session), settings_(settings),
      appearance_(appearance), commands_(commands), sheetModel_(&sheets),
      namedValueModel_(new NamedValueModel(session, this)),
      sheetDelegate_(new SheetRowDelegate(
          session, appearance, [this](const Uuid& id) { return renamingSheetID_ == id && renameEditor_; },
          this)),
      scrollArea_(new QScrollArea(this)), sheetsHeader_(new QLabel),
      sheetList_(new SheetListView(appearance, this)), namedValuesHeader_(new QLabel),
      namedValueList_(new NamedValueListView), newSheetButton_(new NewSheetRowButton(appearance, this)) {
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QLabel* header : {sheetsHeader_, namedValuesHeader_}) {
        header->setTextFormat(Qt::PlainText);
        header->setFont(Fonts::system(headerSize, QFont::DemiBold));
        header->setContentsMargins(headerLeading, headerTop, headerLeading, headerBottom);
    }
    column->addWidget(sheetsHeader_);
    column->addWidget(sheetList_);
    column->addWidget(namedValuesHeader_);
    column->addWidget(namedValueList_);
    // The stretch keeps both lists at the top when the column is shorter than the scroll area.
    column->addStretch(1);

    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the scroll area's width; only vertical scrolling remains.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The scroll area takes all spare height, so the New Sheet button stays at the bottom, outside
    // the scrolling.
    layout->addWidget(scrollArea_, 1);
    layout->addWidget(newSheetButton_);

    // Tab goes down the column as it is shown.
    QWidget::setTabOrder(sheetList_, namedValueList_);
    QWidget::setTabOrder(namedValueList_, newSheetButton_);
    makePlainList(*sheetList_);
    sheetList_->setModel(sheetModel_);
    sheetList_->setItemDelegate(sheetDelegate_);
    // The menu is built in the customContextMenuRequested handler below.
    sheetList_->setContextMenuPolicy(Qt::CustomContextMenu);
    makePlainList(*namedValueList_);
    namedValueList_->setModel(namedValueModel_);
    namedValueList_->setItemDelegate(new NamedValueDelegate(appearance, this));
    namedValueList_->setCursor(Qt::PointingHandCursor);

    connect(sheetList_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Rows with no sheet id are ignored.
        if (const auto id = sheetModel_->sheetID(index.row())) select(*id);
    });
    // The keys move through the rows as they move through the tabs: the row they reach is shown.
    connect(sheetList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!sheetList_->hasFocus()) return;
                // Applies only while the list has focus. The id check skips the sheet already
                // shown, which is where the focus-in handler puts the current index.
                if (const auto id = sheetModel_->sheetID(current.row()); id && id != session_.sheetID())
                    select(*id);
            });
    // Watches the list's focus-in, handled in eventFilter.
    sheetList_->installEventFilter(this);
    connect(sheetList_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (const auto id = sheetModel_->sheetID(index.row())) startRename(*id);
    });
    connect(sheetList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const auto id = sheetModel_->sheetID(sheetList_->indexAt(point).row());
        if (!id) return;
        // A menu appears only over a row. It is deleted once closed and pops up at the click point
        // mapped from the viewport to the screen.
        QMenu* menu = makeContextMenu(*id, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(sheetList_->viewport()->mapToGlobal(point));
    });
    connect(namedValueList_, &QListView::clicked, this,
            [this](const QModelIndex& index) { insertNamedValue(index.row()); });
    // The delegate's committed signal stores the name, and its closeEditor signal clears the
    // rename state.
    connect(sheetDelegate_, &SheetRowDelegate::committed, this, &SidebarView::commitRename);
    connect(sheetDelegate_, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor) { editorClosed(editor); });
    connect(newSheetButton_, &QAbstractButton::clicked, this, &SidebarView::addSheet);

    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(sheetModel_),
                                      static_cast<QAbstractItemModel*>(namedValueModel_)}) {
        // Rows coming and going change the lists' heights, nothing else of their look.
        connect(model, &QAbstractItemModel::rowsInserted, this, &SidebarView::fitRows);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &SidebarView::fitRows);
        connect(model, &QAbstractItemModel::modelReset, this, &SidebarView::fitRows);
    }
    // A removal or reset may take the sheet being renamed; sheetsRemoved checks for that.
    connect(sheetModel_, &QAbstractItemModel::rowsRemoved, this, &SidebarView::sheetsRemoved);
    connect(sheetModel_, &QAbstractItemModel::modelReset, this, &SidebarView::sheetsRemoved);
    // The selected look comes from the session's sheet, so the rows are repainted when that sheet
    // changes.
    connect(&session_, &SheetSession::sheetIDChanged, sheetList_->viewport(),
            [this] { sheetList_->viewport()->update(); });
    connect(&settings_, &AppSettings::layoutChanged, this, &SidebarView::applySettings);
    connect(&settings_, &AppSettings::languageChanged, this, &SidebarView::applySettings);
    connect(&appearance_, &Appearance::changed, this, &SidebarView::applySettings);
    applySettings();
}

QListView* SidebarView::sheetList() const {
    return sheetList_;
}

bool SidebarView::showsSheets() const {
    // isHidden reports the list's own setting, even while the sidebar itself is not on screen.
    return !sheetList_->isHidden();
}

bool SidebarView::showsNamedValues() const {
    return !namedValueList_->isHidden();
}

void SidebarView::applySettings() {
    const bool dark = appearance_.isDark();
    sheetsHeader_->setText(uiText("シート", "Sheets"));
    namedValuesHeader_->setText(uiText("名前の付いた値", "Named Values"));
    newSheetButton_->setText(uiText("新しいシート", "New Sheet"));
    newSheetButton_->updateGeometry();
    for (QLabel* header : {sheetsHeader_, namedValuesHeader_})
        setTextColor(*header, Theme::secondaryInk.resolve(dark));

    // Every style except tabs shows the sheet list.
    const bool sheets = settings_.sheetListStyle() != SheetListStyle::tabs;
    sheetsHeader_->setVisible(sheets);
    sheetList_->setVisible(sheets);
    fitRows();
    update();
}

void SidebarView::fitRows() {
    // Named values appear only when the setting is on and there is at least one value. Each list's
    // height is its rows times rowHeight, plus 2.
    const bool values = settings_.showsNamedValues() && namedValueModel_->rowCount() > 0;
    namedValuesHeader_->setVisible(values);
    namedValueList_->setVisible(values);
    sheetList_->setFixedHeight(sheetModel_->rowCount() * SheetRowDelegate::rowHeight + 2);
    namedValueList_->setFixedHeight(namedValueModel_->rowCount() * NamedValueDelegate::rowHeight + 2);
}

void SidebarView::sheetsRemoved() {
    // A sheet deleted while its row was being renamed takes its field with it; the rename is over.
    if (renamingSheetID_ && !store_.sheet(*renamingSheetID_)) {
        renamingSheetID_.reset();
        renameEditor_ = nullptr;
    }
}

void SidebarView::select(const Uuid& sheetID) {
    session_.select(sheetID);
}

void SidebarView::addSheet() {
    session_.addSheet();
}

void SidebarView::startRename(const Uuid& sheetID) {
    // An unknown id does nothing; an open rename is cancelled before the new one starts.
    const int row = sheetModel_->row(sheetID);
    if (row < 0) return;
    if (renamingSheetID_ || renameEditor_) cancelRename();
    renamingSheetID_ = sheetID;
    const QModelIndex index = sheetModel_->index(row);
    sheetList_->edit(index);
    renameEditor_ = sheetList_->indexWidget(index);
    // If edit() opened no editor, the rename state is rolled back.
    if (!renameEditor_) {
        renamingSheetID_.reset();
        return;
    }
    // Going to another window or a menu leaves the rename open; the field gets its focus back later.
    renameEditor_->installEventFilter(this);
    renameEditor_->setFocus(Qt::OtherFocusReason);
    // The repaint drops the row's name and highlight now that the field covers it.
    sheetList_->viewport()->update();
}

void SidebarView::cancelRename() {
    renamingSheetID_.reset();
    // The pair is cleared before the editor closes, and the QPointer local stays null if the field
    // is already gone.
    QPointer<QWidget> editor = renameEditor_;
    renameEditor_ = nullptr;
    sheetList_->abandonEditor(editor);
    sheetList_->viewport()->update();
}

QLineEdit* SidebarView::renameField() const {
    // Null unless a rename is open and its editor is a line edit.
    return renamingSheetID_ ? qobject_cast<QLineEdit*>(renameEditor_.data()) : nullptr;
}

void SidebarView::commitRename(QWidget* editor, const QString& text) {
    // Commits from any editor other than the tracked one are ignored.
    if (!renamingSheetID_ || editor != renameEditor_) return;
    const Uuid sheetID = *renamingSheetID_;
    // Cleared first: the field's loss of focus that follows finds no rename to store again.
    renamingSheetID_.reset();
    SheetRename::commit(store_, sheetID, text);
}

void SidebarView::editorClosed(QWidget* editor) {
    // Closing any other editor leaves the rename state alone.
    if (editor != renameEditor_) return;
    renamingSheetID_.reset();
    renameEditor_ = nullptr;
    sheetList_->viewport()->update();
}

void SidebarView::insertNamedValue(int row) {
    const QString name = namedValueModel_->name(row);
    // An empty name inserts nothing.
    if (name.isEmpty()) return;
    emit commands_.insertSnippet(InsertSnippet{name.toStdString(), 0, true});
}

QMenu* SidebarView::makeContextMenu(const Uuid& sheetID, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(uiText("名前を変更(&R)", "&Rename"), this, [this, sheetID] { startRename(sheetID); });
    // The copy shows in the window it was made from.
    menu->addAction(uiText("複製(&U)", "D&uplicate"), this,
                    [this, sheetID] { session_.duplicateSheet(sheetID); });
    menu->addSeparator();
    QAction* remove = menu->addAction(uiText("削除(&D)", "&Delete"), this,
                                      [this, sheetID] { store_.deleteSheet(sheetID); });
    // Delete is enabled only with at least two sheets, so the last sheet cannot be deleted from
    // this menu.
    remove->setEnabled(store_.sheets().size() >= 2);
    return menu;
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    // The keys start on the row of the window's sheet.
    if (watched == sheetList_ && event->type() == QEvent::FocusIn) {
        // Sets the current index without selecting anything (NoUpdate). Nothing happens when the
        // session shows no sheet.
        if (const auto shown = session_.sheetID())
            sheetList_->selectionModel()->setCurrentIndex(sheetModel_->index(sheetModel_->row(*shown)),
                                                          QItemSelectionModel::NoUpdate);
    }
    if (watched == renameEditor_ && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or to a popup is swallowed. Installed after the delegate's
        // own filter, this one runs first, so the delegate never sees that focus-out and the field
        // stays open.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::paintEvent(QPaintEvent*) {
    // The lists and scroll area paint no background, so this fill shows behind all of them.
    QPainter(this).fillRect(rect(), sidebarFill.resolve(appearance_.isDark()));
}

} // namespace vell
