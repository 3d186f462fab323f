/*
 * Tests the keypad's catalog panel. They cover the function and unit grids, clicking keys into the
 * editor, and arranging mode with lifting, dragging, gaps, reset and edge scrolling. They also
 * cover changes of language and appearance, and how the arrangement is stored and read back.
 * CatalogPanelTest opens a window over the editor fixture, gives its editor a fresh
 * EditorCommands, and builds a Keypad on those commands. The helpers then reach the panel, grid
 * and cells through the keypad's view. Drags are synthesized as press, move and release events
 * sent to the grid, with quickCatalog's short hold so holdUntilDragging returns quickly. Every
 * test calls openKeypad first: panel(), grid() and cell() dereference a keypad that only exists
 * after it.
 */
#include "Appearance/Theme.h"
#include "Keypad/ArrangeHeader.h"
#include "Keypad/CatalogGrid.h"
#include "Keypad/CatalogPanel.h"
#include "Keypad/CatalogSlotCell.h"
#include "Keypad/Catalogs.h"
#include "Keypad/EditorCommands.h"
#include "Keypad/Keypad.h"
#include "Keypad/KeypadTestSupport.h"
#include "Keypad/KeypadToolButtons.h"
#include "Keypad/KeypadView.h"
#include "Settings/ViewSwitches.h"
#include "SheetEditor/SheetEditorFixture.h"
#include "Support/Contrast.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineF>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace vell::testsupport {
namespace {

using Ids = std::vector<std::string>;

// Keys held 20 ms before they drag, no animations, and a dragged key scrolling the panel as fast as the
// event loop turns, unless a test asks otherwise.
CatalogTiming quickCatalog() {
    // Tests copy this value and override single fields, such as hold or slide, to slow one phase
    // down.
    return CatalogTiming{std::chrono::milliseconds(20), std::chrono::milliseconds(0),
                         std::chrono::milliseconds(0), std::chrono::milliseconds(1)};
}

// Flattens every function group in catalog order into one list, which is what the single untitled
// group of the function panel shows before any arrangement.
Ids functionIds() {
    Ids ids;
    for (const CatalogGroup& group : FunctionCatalog::categories())
        for (const FunctionItem& item : group.items)
            ids.push_back(item.id);
    return ids;
}

Ids first(const Ids& ids, std::size_t count) {
    // The count is clamped to the size, so a list of 3 ids asked for its first 5 comes back whole
    // instead of running past its end.
    return Ids(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(std::min(count, ids.size())));
}

// The stored order of a kind, read back from the settings file as the next start would read it.
std::map<std::string, Ids> storedOrder(const TempDefaults& defaults, const char* key) {
    // The value is read straight from the settings store, not from the keypad's in-memory layouts,
    // so it shows what is actually saved.
    const QVariant value = defaults.stored(QString::fromLatin1(key));
    // If the value reads back as a string list, its parts are joined with commas to rebuild the
    // JSON text before parsing.
    const QByteArray json = value.typeId() == QMetaType::QStringList ? value.toStringList().join(',').toUtf8()
                                                                     : value.toString().toUtf8();
    std::map<std::string, Ids> order;
    // Text that is not a JSON object yields an empty object and so an empty map; each member maps
    // a group name to its array of ids.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    for (auto member = object.begin(); member != object.end(); ++member)
        for (const QJsonValue& id : member.value().toArray())
            order[member.key().toStdString()].push_back(id.toString().toStdString());
    return order;
}

// The keypad of a main window over the editor fixture, its catalog panel driven as a user drives it.
class CatalogPanelTest : public SheetEditorTest {
protected:
    // The Keypad is built on *commands, so it is destroyed first and never outlives the commands
    // it was given.
    ~CatalogPanelTest() override {
        keypad.reset();
        commands.reset();
    }

    // A window on a sheet holding `text`, its keypad 800 × 300 with the stored panel open.
    Keypad& openKeypad(const char* panel, const std::string& text = "", QSize size = {800, 300},
                       CatalogTiming timing = quickCatalog(), KeyLayoutStore* layouts = nullptr) {
        // Dropping the old keypad and commands before the windows go lets one test reopen the
        // keypad, as the case loops and the restart test do.
        keypad.reset();
        commands.reset();
        windows.clear();
        openSheets({text});
        // The panel is chosen in the switches before the window opens, so the new keypad comes up
        // with that panel already open.
        switches.setKeypadPanel(panel);
        Window& window = openWindow();
        commands = std::make_unique<EditorCommands>();
        // The editor of the new window is handed the commands object that the keypad is then built
        // on.
        window.editor->takeCommands(*commands);
        // Without an explicit store the fixture's keyLayouts is used; the restart test passes a
        // fresh store to see what a new start would read.
        keypad = std::make_unique<Keypad>(*commands, *window.session,
                                          Keypad::Services{settings, switches, appearance,
                                                           layouts ? *layouts : keyLayouts, quickTiming(),
                                                           timing});
        keypad->resize(size);
        keypad->show();
        // Lets layout and show events run, so the geometry read by the tests is final.
        settle();
        return *keypad;
    }

    CatalogPanel& panel() const {
        CatalogPanel* open = keypad->view().catalogPanel();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions
        // returning void.
        EXPECT_NE(open, nullptr);
        return *open;
    }
    CatalogGrid& grid() const { return panel().grid(); }
    CatalogSlotCell& cell(const std::string& id) const {
        CatalogSlotCell* found = grid().cell(id);
        // The streamed id names the missing cell in the failure message.
        EXPECT_NE(found, nullptr) << "no cell " << id;
        return *found;
    }
    // Uses the grid's frame, the slot's place in the layout, rather than the cell's current
    // geometry, which differs while cells slide.
    QPointF centreOf(const std::string& id) const { return QRectF(*grid().frameOf(id)).center(); }
    // The last window is the one openKeypad just opened.
    CalcTextView& editor() const { return windows.back().view(); }

    void startArranging() const {
        // Arranging starts through the first slot's rearrange action, the same action its context
        // menu offers.
        cell(grid().frames().front().id).rearrangeAction().trigger();
        ASSERT_TRUE(panel().arranging());
    }

    // Mouse events on the grid, where the real window sends them once cells step aside.
    void press(QPointF at) const { Hand::send(grid(), QEvent::MouseButtonPress, at); }
    void moveTo(QPointF at) const { Hand::send(grid(), QEvent::MouseMove, at); }
    void release(QPointF at) const { Hand::send(grid(), QEvent::MouseButtonRelease, at); }
    bool holdUntilDragging() const {
        // Waits up to 2 s for the hold time to pass and the grid to report a drag; false on
        // timeout lets callers ASSERT on it.
        return QTest::qWaitFor([this] { return grid().isDragging(); }, 2000);
    }
    // Picks the slot up, holds it and lets it go over the target's place.
    void drag(const std::string& id, const std::string& target) const {
        // Pressing at the slot's centre lifts it; the move and release then happen at the same
        // point, so the drop lands on the target's place.
        press(centreOf(id));
        ASSERT_TRUE(holdUntilDragging());
        const QPointF over = centreOf(target);
        moveTo(over);
        release(over);
    }

    // Nothing lifted and nothing floating: every cell fully drawn.
    void expectNothingLifted() const {
        // liftedId is an optional id: false here means no slot is lifted.
        EXPECT_FALSE(grid().liftedId());
        EXPECT_EQ(grid().draggedCopy(), nullptr);
        // Each cell's face must be back at full opacity, since a lifted slot is drawn faint.
        for (const CatalogGrid::SlotFrame& slot : grid().frames())
            EXPECT_EQ(cell(slot.id).faceOpacity(), 1.0) << slot.id;
    }

    // The switches share the fixture's defaults, so the panel stored here is the one the keypad
    // reads.
    ViewSwitches switches{defaults.open()};
    std::unique_ptr<EditorCommands> commands;
    std::unique_ptr<Keypad> keypad;
};

// With 800 pixels the function panel lays its 58 keys out three to a row, 30 high, in a single
// untitled group.
TEST_F(CatalogPanelTest, TheFunctionPanelShowsItsKeysInCatalogOrderInThreeColumns) {
    openKeypad("関数");
    ASSERT_EQ(grid().shownOrder().size(), 1u);
    EXPECT_EQ(grid().shownOrder()[0], functionIds());
    EXPECT_EQ(functionIds().size(), 58u);
    for (const QLabel* title : grid().titles())
        EXPECT_FALSE(title->isVisible()) << "the function panel has no title";

    const auto& frames = grid().frames();
    ASSERT_GE(frames.size(), 4u);
    // Frames 0 and 2 share a row while frame 3 wraps under frame 0, which makes three columns.
    EXPECT_EQ(frames[0].frame.top(), frames[2].frame.top());
    EXPECT_LT(frames[0].frame.right(), frames[1].frame.left());
    EXPECT_LT(frames[1].frame.right(), frames[2].frame.left());
    EXPECT_NEAR(frames[0].frame.width(), frames[2].frame.width(), 1);
    EXPECT_EQ(frames[3].frame.left(), frames[0].frame.left());
    // QRect::bottom is top + height − 1, so a row of height 30 at top 0 ends at 29 and the next
    // row starts at 29 + 1 + spacing.
    EXPECT_EQ(frames[3].frame.top(), frames[0].frame.bottom() + 1 + CatalogGrid::spacing);
    for (const auto& slot : frames) {
        EXPECT_EQ(slot.frame.height(), 30);
        // Outside a drag every cell sits exactly on its frame.
        EXPECT_EQ(cell(slot.id).geometry(), slot.frame) << slot.id;
    }
    // The scroll bar is always on, and the 58 keys make the grid taller than the viewport.
    EXPECT_EQ(panel().scrollArea().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_GT(grid().height(), panel().scrollArea().viewport()->height()) << "58 keys scroll";
}

// The unit panel shows 12 titled groups, and its column count grows with the width.
TEST_F(CatalogPanelTest, TheUnitPanelTitlesItsGroupsAndTakesMoreColumnsWhenWider) {
    openKeypad("単位");
    std::vector<std::string> titles;
    for (const QLabel* title : grid().titles()) {
        EXPECT_TRUE(title->isVisible());
        titles.push_back(title->text().toStdString());
    }
    ASSERT_EQ(titles.size(), 12u);
    EXPECT_EQ(titles[0], "Convert");
    EXPECT_EQ(titles[1], "Money");
    EXPECT_EQ(titles[11], "Angle");
    const QLabel& convert = *grid().titles()[0];
    // QRect bottom and top are compared, so the title must end above the first key of its group.
    EXPECT_LT(convert.geometry().bottom(), grid().frameOf("in")->top()) << "a title stands above its keys";

    // columnCount is evaluated for the grid's width before and after the keypad is resized from
    // 800 to 1100.
    const int narrow = grid().columnCount(grid().width());
    keypad->resize(1100, 300);
    settle();
    const int wide = grid().columnCount(grid().width());
    EXPECT_GT(wide, narrow);
    // Length has seven keys: the first row holds as many as there are columns.
    const int top = grid().frameOf("mm")->top();
    int inFirstRow = 0;
    // These are the seven Length keys in catalog order, the fifth group of the shown order.
    for (const char* id : {"mm", "cm", "m", "km", "inch", "ft", "mi"})
        inFirstRow += grid().frameOf(id)->top() == top ? 1 : 0;
    // With more than seven columns the row still holds only the seven Length keys, hence the min.
    EXPECT_EQ(inFirstRow, std::min(wide, 7));
    EXPECT_GE(grid().frameOf("mm")->width(), 60);
}

TEST_F(CatalogPanelTest, AClickedKeyGoesIntoTheEditorAsItsSnippet) {
    // Each case reopens the keypad on a fresh sheet, places the caret, clicks one key and checks
    // the text and where the caret lands.
    const struct {
        const char* panel;
        const char* text;
        int caret;
        const char* key;
        const char* result;
        int caretAfter;
    } cases[] = {
        {"単位", "100", 3, "km", "100 km", 6}, {"単位", "1 m", 3, "in", "1 m in ", 7},
        {"関数", "", 0, "if", "if :", 3},      {"関数", "", 0, "π", "pi", 2},
        {"単位", "", 0, "kN/m²", "kN/m2", 5},  {"関数", "2", 1, "sqrt", "2 sqrt()", 7},
    };
    // For example "2" with the caret at 1 and the sqrt key gives "2 sqrt()" with the caret at 7,
    // one before the end, inside the parentheses.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        openKeypad(c.panel, c.text);
        setCaret(editor(), c.caret);
        Hand::click(cell(c.key));
        EXPECT_EQ(sheetText(), c.result);
        EXPECT_EQ(caret(editor()), c.caretAfter);
        // The editor keeps the keyboard focus after a click on a key.
        EXPECT_EQ(editor().window()->focusWidget(), &editor()) << "the editor keeps the keyboard";
    }
    // An item whose fourth field is 0 maps to a plain text key, one with 1 to a snippet; in the
    // "if" case the caret ends at 3 in "if :", one character before its end.
    EXPECT_EQ(CatalogPanel::keyFor({"km", "km", "km", 0, ""}), KeypadKey::text("km", "km"));
    EXPECT_EQ(CatalogPanel::keyFor({"if", "if", "if :", 1, ""}), KeypadKey::snippet("if :", 1));
}

TEST_F(CatalogPanelTest, TheLanguageRetitlesAnOpenPanelAndAStoredArrangementStillApplies) {
    openKeypad("単位");
    EXPECT_EQ(cell("km").toolTip(), "Kilometers");
    EXPECT_EQ(cell("in").toolTip(), "Convert units: 100 m in km");
    // Moving km onto 円 in the layout store alone is enough for the open panel to show km in the
    // Money group.
    keyLayouts.move("km", "円", KeyLayoutStore::Kind::units);
    EXPECT_EQ(grid().shownOrder()[1], (Ids{"km", "円", "万円", "$", "€"}));

    // The open panel is retitled in place; nothing is reopened before the Japanese titles, tips
    // and action text are checked.
    settings.setLanguage(AppLanguage::japanese);
    EXPECT_EQ(grid().titles()[0]->text(), "換算");
    EXPECT_EQ(grid().titles()[1]->text(), "お金");
    EXPECT_EQ(cell("km").toolTip(), "キロメートル");
    EXPECT_EQ(cell("km").rearrangeAction().text(), "キーを並べ替える(&R)");
    EXPECT_EQ(grid().shownOrder()[1], (Ids{"km", "円", "万円", "$", "€"}));
    // The saved order is read back under the Money group's Japanese title, holding the same five
    // ids as before the switch.
    EXPECT_EQ(storedOrder(defaults, "vell.keyLayout.units")["お金"], (Ids{"km", "円", "万円", "$", "€"}));

    // The arranging bar's texts follow the language too.
    startArranging();
    const ArrangeHeader& header = panel().header();
    EXPECT_EQ(header.hint().text(), "つまんで並べ替え");
    EXPECT_EQ(header.addGapButton().text(), "空きを足す");
    EXPECT_EQ(header.resetButton().text(), "標準に戻す");
    EXPECT_EQ(header.doneButton().text(), "完了");
}

// Arranging mode turns a key's click into nothing and strips its tip and menu; Done restores both.
TEST_F(CatalogPanelTest, WhileArrangingKeysInsertNothingAndOfferNoTipOrMenu) {
    openKeypad("関数", "1");
    setCaret(editor(), 1);
    CatalogSlotCell& sqrt = cell("sqrt");
    EXPECT_EQ(sqrt.toolTip(), "Square root");
    EXPECT_EQ(sqrt.contextMenuPolicy(), Qt::ActionsContextMenu);
    // Outside arranging a key carries exactly one action, the rearrange action, shown as its
    // context menu.
    ASSERT_EQ(sqrt.actions().size(), 1);
    EXPECT_EQ(sqrt.actions()[0]->text(), "&Rearrange Keys");
    EXPECT_FALSE(panel().header().isVisible());

    sqrt.actions()[0]->trigger();
    const ArrangeHeader& header = panel().header();
    EXPECT_TRUE(panel().arranging());
    EXPECT_TRUE(header.isVisible());
    // With no animation time the header is fully shown as soon as arranging starts.
    EXPECT_EQ(panel().headerShown(), 1.0);
    EXPECT_EQ(header.hint().text(), "Drag keys to rearrange");
    EXPECT_EQ(header.addGapButton().text(), "Add a gap");
    EXPECT_EQ(header.doneButton().text(), "Done");
    // The reset button is hidden while the arrangement still matches the catalog.
    EXPECT_FALSE(header.resetButton().isVisible()) << "nothing to reset yet";
    // The scroll area starts at or below the header's bottom edge.
    EXPECT_GE(panel().scrollArea().y(), header.geometry().bottom()) << "the bar stands above the keys";

    // A quick click while arranging lifts the key and puts it down again, so nothing is inserted
    // and nothing stays lifted.
    Hand::click(sqrt);
    EXPECT_EQ(sheetText(), "1");
    expectNothingLifted();
    EXPECT_EQ(sqrt.toolTip(), "");
    EXPECT_EQ(sqrt.contextMenuPolicy(), Qt::NoContextMenu);
    // A right click finds no menu on the key, nor around it.
    QTimer guard;
    // Closes any popup after 50 ms, so a menu opened by the event cannot hold the test in its own
    // event loop.
    guard.callOnTimeout([] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    guard.start(50);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, sqrt.rect().center(),
                           sqrt.mapToGlobal(sqrt.rect().center()));
    QCoreApplication::sendEvent(&sqrt, &menu);
    // The cell accepts the event itself, so it does not pass on to a parent that could show a
    // menu.
    EXPECT_TRUE(menu.isAccepted());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    // After Done the tip comes back and a click inserts again, after a space following the 1.
    Hand::click(header.doneButton());
    EXPECT_FALSE(panel().arranging());
    EXPECT_FALSE(header.isVisible());
    EXPECT_EQ(sqrt.toolTip(), "Square root");
    Hand::click(sqrt);
    EXPECT_EQ(sheetText(), "1 sqrt()");
}

// A press lifts sqrt at once, the drag follows the pointer, dropping over the gap between keys
// moves nothing, and reset restores the catalog order.
TEST_F(CatalogPanelTest, ADraggedKeyFollowsThePointerAndResetRestoresTheCatalogOrder) {
    openKeypad("関数");
    startArranging();
    const QRect sqrtFrame = *grid().frameOf("sqrt");

    press(centreOf("sqrt"));
    // Lifted at once: its cell faint, its copy over its place.
    EXPECT_EQ(grid().liftedId(), "sqrt");
    EXPECT_EQ(cell("sqrt").faceOpacity(), 0.2);
    ASSERT_NE(grid().draggedCopy(), nullptr);
    // The floating copy starts centred on the slot's place, within 1.5 pixels.
    EXPECT_LT(QLineF(grid().draggedCopy()->centre(), QRectF(sqrtFrame).center()).length(), 1.5);
    // The copy's face is drawn 8 % wider than the slot: a 100-pixel slot gives a 108-pixel face.
    EXPECT_NEAR(grid().draggedCopy()->faceRect().width(), sqrtFrame.width() * 1.08, 1);
    // The copy ignores the mouse, so the moves under it still reach the grid.
    EXPECT_TRUE(grid().draggedCopy()->testAttribute(Qt::WA_TransparentForMouseEvents));

    ASSERT_TRUE(holdUntilDragging());
    // Into the space between two keys, where no key belongs.
    const QPointF between(sqrtFrame.right() + 3, QRectF(sqrtFrame).center().y());
    moveTo(between);
    EXPECT_LT(QLineF(grid().draggedCopy()->centre(), between).length(), 1.5);
    // Over the spacing between two frames there is no place to take, so the order stays the
    // catalog order.
    EXPECT_EQ(grid().shownOrder()[0], functionIds());
    const QPointF over = centreOf("round");
    moveTo(over);
    const Ids order = grid().shownOrder()[0];
    // Over round, sqrt takes round's place: abs, round, sqrt, floor, ceil lead the order.
    EXPECT_EQ(first(order, 5), (Ids{"abs", "round", "sqrt", "floor", "ceil"}));
    // The moved key now lies under the pointer: moving on within it moves nothing more.
    moveTo(over + QPointF(3, 2));
    EXPECT_EQ(grid().shownOrder()[0], order);
    // The release saves the order, so storedOrder sees it at once.
    release(over);
    expectNothingLifted();

    // The function panel's one untitled group is stored under the empty name.
    EXPECT_EQ(first(storedOrder(defaults, "vell.keyLayout.functions")[""], 5),
              (Ids{"abs", "round", "sqrt", "floor", "ceil"}));
    HeaderButton& reset = panel().header().resetButton();
    ASSERT_TRUE(reset.isVisible());
    Hand::click(reset);
    // Reset removes the stored key altogether rather than saving the catalog order.
    EXPECT_FALSE(defaults.contains("vell.keyLayout.functions"));
    EXPECT_FALSE(reset.isVisible());
    EXPECT_EQ(grid().shownOrder()[0], functionIds());
    // After reset sqrt's frame and cell are back exactly where they were before the drag.
    EXPECT_EQ(*grid().frameOf("sqrt"), sqrtFrame);
    EXPECT_EQ(cell("sqrt").geometry(), sqrtFrame);
}

// With a 2-second slide the cells stay mid-way, and hit testing must use the frames where keys now
// belong.
TEST_F(CatalogPanelTest, HitTestingUsesTheKeysPlacesWhileTheySlide) {
    CatalogTiming timing = quickCatalog();
    timing.slide = std::chrono::milliseconds(2000);
    openKeypad("関数", "", {800, 300}, timing);
    startArranging();
    press(centreOf("sqrt"));
    ASSERT_TRUE(holdUntilDragging());
    const QPointF over = centreOf("round");
    moveTo(over);
    const Ids order = grid().shownOrder()[0];
    ASSERT_EQ(first(order, 3), (Ids{"abs", "round", "sqrt"}));
    // Round's cell has not reached its new frame yet.
    EXPECT_NE(cell("round").geometry(), *grid().frameOf("round")) << "still sliding";
    // The sliding cell of "round" still covers the pointer, but its place is elsewhere now.
    for (int step = 1; step <= 4; ++step)
        moveTo(over + QPointF(step, 0));
    EXPECT_EQ(grid().shownOrder()[0], order);
    release(over);
    // Waits up to 4 s for the 2-second slide to finish.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return cell("round").geometry() == *grid().frameOf("round"); }, 4000));
}

TEST_F(CatalogPanelTest, UnitKeysMoveWithinTheirGroupAndIntoAnother) {
    openKeypad("単位");
    startArranging();
    // Dropped on a later key of its own group, km takes that key's place and inch shifts back: mm
    // cm m km inch becomes mm cm m inch km.
    drag("km", "inch");
    EXPECT_EQ(grid().shownOrder()[4], (Ids{"mm", "cm", "m", "inch", "km", "ft", "mi"}));
    // Dropped on a key of another group, km goes in before 円 and the Length group closes up.
    drag("km", "円");
    EXPECT_EQ(grid().shownOrder()[1], (Ids{"km", "円", "万円", "$", "€"}));
    EXPECT_EQ(grid().shownOrder()[4], (Ids{"mm", "cm", "m", "inch", "ft", "mi"}));
    expectNothingLifted();
}

// A 60-second hold means no drag ever starts; every release or early move must put the lifted slot
// back down.
TEST_F(CatalogPanelTest, APressLetGoOrMovedAwayBeforeTheHoldLeavesNothingLifted) {
    CatalogTiming slow = quickCatalog();
    slow.hold = std::chrono::seconds(60);
    openKeypad("関数", "", {800, 300}, slow);
    startArranging();
    const QRect sqrt = *grid().frameOf("sqrt");
    const QRect abs = *grid().frameOf("abs");

    // Let go at once.
    press(QRectF(sqrt).center());
    EXPECT_EQ(grid().liftedId(), "sqrt");
    release(QRectF(sqrt).center());
    expectNothingLifted();

    // Moved 11 before the hold is over, then on over another key.
    press(QRectF(sqrt).center());
    // Moving 11 from the press, past the 10-pixel tolerance, before the hold is over puts sqrt
    // down, and the later move and release over abs do nothing.
    moveTo(QRectF(sqrt).center() + QPointF(11, 0));
    expectNothingLifted();
    moveTo(QRectF(abs).center());
    release(QRectF(abs).center());
    expectNothingLifted();

    // Within 10 of the press but already over the next key: no place is looked up yet.
    const QPointF edge(sqrt.right() - 1, QRectF(sqrt).center().y());
    press(edge);
    moveTo(edge + QPointF(8, 0));
    // This point, 7 pixels past sqrt's right edge, already lies inside abs's frame.
    ASSERT_TRUE(abs.contains((edge + QPointF(8, 0)).toPoint()));
    // Within the tolerance sqrt stays lifted, even over abs.
    EXPECT_EQ(grid().liftedId(), "sqrt");
    release(edge + QPointF(8, 0));
    expectNothingLifted();

    // None of the presses changed the order or made the layout customized.
    EXPECT_EQ(grid().shownOrder()[0], functionIds());
    EXPECT_FALSE(keyLayouts.isCustomized(KeyLayoutStore::Kind::functions));

    // Done while a slot is lifted puts it down too.
    press(QRectF(sqrt).center());
    // Clicking Done while sqrt is lifted ends arranging and puts it down.
    Hand::click(panel().header().doneButton());
    expectNothingLifted();
}

TEST_F(CatalogPanelTest, GapsAreAddedAndRemovedAndAreEmptyCellsOutsideArranging) {
    openKeypad("単位", "5");
    setCaret(editor(), 1);
    startArranging();
    // Add a gap appends one blank slot to the last group, Angle, whose id begins with "blank:".
    Hand::click(panel().header().addGapButton());
    const Ids angle = grid().shownOrder()[11];
    ASSERT_EQ(angle.size(), 3u);
    EXPECT_EQ(first(angle, 2), (Ids{"deg", "rad"}));
    const std::string gap = angle[2];
    EXPECT_TRUE(gap.starts_with("blank:"));
    // A gap makes the arrangement differ from the catalog, so reset shows.
    EXPECT_TRUE(panel().header().resetButton().isVisible());

    QAbstractButton* remove = grid().removeButton(gap);
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isVisible());
    // The 30 × 26 remove button is centred on the gap's frame.
    EXPECT_EQ(remove->size(), QSize(30, 26));
    EXPECT_EQ(remove->geometry().center(), grid().frameOf(gap)->center());
    EXPECT_EQ(remove->toolTip(), "Remove this gap");

    // Renders a widget and its children onto a transparent image the widget's size, for comparison
    // with a fully transparent one.
    const auto rendered = [](QWidget& widget) {
        QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    QImage blank(cell(gap).size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    // While arranging the gap draws something, so its image differs from the blank one.
    EXPECT_NE(rendered(cell(gap)), blank) << "a dashed outline while arranging";

    Hand::click(panel().header().doneButton());
    // Remove buttons exist only while arranging.
    EXPECT_EQ(grid().removeButton(gap), nullptr);
    CatalogSlotCell& empty = cell(gap);
    EXPECT_EQ(empty.geometry().height(), 30);
    EXPECT_EQ(empty.toolTip(), "");
    EXPECT_EQ(empty.actions().size(), 1) << "a gap offers arranging too";
    // Clicking a gap outside arranging inserts nothing; the sheet stays "5".
    Hand::click(empty);
    EXPECT_EQ(sheetText(), "5");
    EXPECT_EQ(rendered(empty), blank) << "drawn as nothing";

    // The gap's own rearrange action starts arranging again, which brings its remove button back.
    empty.rearrangeAction().trigger();
    Hand::click(*grid().removeButton(gap));
    EXPECT_EQ(grid().shownOrder()[11], (Ids{"deg", "rad"}));
    // Removing the gap also removes its cell from the grid.
    EXPECT_EQ(grid().cell(gap), nullptr);
}

// Both Convert keys are dragged into Money; the emptied group keeps its title and the same
// distance to the next title, so it still takes a row.
TEST_F(CatalogPanelTest, AGroupDraggedEmptyKeepsItsTitleAndARow) {
    openKeypad("単位");
    startArranging();
    const QLabel& convert = *grid().titles()[0];
    const QLabel& money = *grid().titles()[1];
    const int distance = money.y() - convert.y();
    drag("in", "円");
    drag("→", "円");
    EXPECT_TRUE(grid().shownOrder()[0].empty());
    EXPECT_EQ(grid().shownOrder()[1], (Ids{"in", "→", "円", "万円", "$", "€"}));
    EXPECT_TRUE(convert.isVisible());
    EXPECT_EQ(money.y() - convert.y(), distance);
}

// A trackpad has no wheel to turn while a key is held: the panel scrolls by itself while the dragged key
// is held near its top or bottom edge, and stops when the key leaves the edge or is let go.
TEST_F(CatalogPanelTest, AKeyHeldNearAnEdgeScrollsThePanelUntilItReachesAGroupOutOfSight) {
    // Scrolled to the bottom, deg, the first key of the last group, is in sight and the Money keys
    // are not.
    openKeypad("単位");
    startArranging();
    QScrollBar& bar = *panel().scrollArea().verticalScrollBar();
    QWidget& viewport = *panel().scrollArea().viewport();
    ASSERT_GT(bar.maximum(), 0);
    bar.setValue(bar.maximum());
    const std::string deg = grid().shownOrder().back().front();
    // Maps a slot's frame from grid to viewport coordinates, to tell what is in sight.
    const auto inViewport = [&](const std::string& id) {
        return QRect(grid().mapTo(&viewport, grid().frameOf(id)->topLeft()), grid().frameOf(id)->size());
    };
    ASSERT_TRUE(viewport.rect().contains(inViewport(deg))) << "the angle keys are in sight at the bottom";
    ASSERT_FALSE(viewport.rect().intersects(inViewport("円"))) << "the money keys are out of sight";

    press(centreOf(deg));
    ASSERT_TRUE(holdUntilDragging());
    // Held still in the middle: nothing scrolls.
    const QPoint middle(inViewport(deg).center().x(), viewport.height() / 2);
    moveTo(grid().mapFrom(&viewport, middle));
    const int before = bar.value();
    // 150 ms held still in the middle must not move the bar.
    QTest::qWait(150);
    EXPECT_EQ(bar.value(), before);

    // Held at the top edge: the panel scrolls up to its top.
    const QPoint edge(middle.x(), 3);
    moveTo(grid().mapFrom(&viewport, edge));
    // Waited for as long as it takes: the steps come as often as the machine lets them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.value() == 0; }, 60000)) << "stopped at " << bar.value();
    // The pointer stays still, yet the copy stays under it while the grid scrolls beneath.
    EXPECT_LT(QLineF(grid().draggedCopy()->centre(), grid().mapFrom(&viewport, edge)).length(), 1.5)
        << "the dragged key stays under the pointer while the keys scroll past";
    ASSERT_TRUE(viewport.rect().contains(inViewport("円")));
    const QPointF yen = centreOf("円");
    moveTo(yen);
    release(yen);
    // Dropped on 円, deg enters the Money group before it.
    EXPECT_EQ(grid().shownOrder()[1], (Ids{deg, "円", "万円", "$", "€"}));
    expectNothingLifted();

    // Let go: no more scrolling, even where the key was let go near an edge.
    bar.setValue(bar.maximum() / 2);
    const int resting = bar.value();
    QTest::qWait(150);
    EXPECT_EQ(bar.value(), resting);
}

// Against what each stands on: the toggles on their faces over the keypad, the group titles on the
// keypad, the arranging bar's hint and buttons on the bar.
TEST_F(CatalogPanelTest, EveryTextOfTheToolRowAndThePanelReadsAtFourAndAHalfToOne) {
    // Contrast is checked in both appearances against what each text stands on, using the 4.5 : 1
    // ratio for normal text.
    openKeypad("単位");
    startArranging();
    // A blank gives the arrangement something to reset, so the reset button shows and is checked
    // too.
    keyLayouts.addBlank(KeyLayoutStore::Kind::units);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        settings.setAppearance(dark ? AppearanceSetting::dark : AppearanceSetting::light);
        // The window background each appearance resolves to is the base for the toggles and
        // titles.
        const QColor window = Theme::windowBackground.resolve(dark);
        for (const KeypadTab tab : {KeypadTab::functions, KeypadTab::units}) {
            const PanelToggle& toggle = keypad->view().panelToggle(tab);
            // The toggle's fill is blended over the window before comparison, so a translucent
            // fill is measured as it is seen.
            EXPECT_GE(contrastRatio(toggle.textColor(), blended(toggle.fillColor(), window)), 4.5)
                << (toggle.isOpen() ? "open " : "closed ") << toggle.text().toStdString();
        }
        for (const QLabel* title : grid().titles())
            EXPECT_GE(contrastRatio(title->palette().color(QPalette::WindowText), window), 4.5)
                << title->text().toStdString();
        const ArrangeHeader& header = panel().header();
        // The bar's hint and buttons are measured against the bar's colour, not the window's.
        const QColor bar = header.barColor();
        EXPECT_GE(contrastRatio(header.hint().palette().color(QPalette::WindowText), bar), 4.5) << "hint";
        for (const HeaderButton* button :
             {&header.addGapButton(), &header.resetButton(), &header.doneButton()})
            EXPECT_GE(contrastRatio(button->textColor(), bar), 4.5) << button->text().toStdString();
    }
}

TEST_F(CatalogPanelTest, TheArrangementReachesTheDocumentAndANewKeypad) {
    openKeypad("単位");
    startArranging();
    drag("km", "inch");
    // Waits for the document store to save before its file is read back.
    ASSERT_TRUE(waitForSave(*store));
    ASSERT_TRUE(keyLayouts.isCustomized(KeyLayoutStore::Kind::units));
    // The document on disk carries the same layouts as the store.
    EXPECT_EQ(documentOnDisk().keyLayouts, keyLayouts.layouts());
    const auto arranged = grid().shownOrder();

    // The next start reads the same settings.
    KeyLayoutStore restarted(defaults.open(), clock);
    openKeypad("単位", "", {800, 300}, quickCatalog(), &restarted);
    EXPECT_EQ(grid().shownOrder(), arranged);
    // The arrangement is kept across the restart but arranging mode is not.
    EXPECT_FALSE(panel().arranging()) << "arranging is never kept";
    // The keypad is built on restarted, so it is destroyed before restarted goes out of scope.
    keypad.reset();
}

} // namespace
} // namespace vell::testsupport
