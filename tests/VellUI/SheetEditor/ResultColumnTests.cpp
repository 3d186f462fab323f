#include "Settings/ResultColumn.h"
#include "SheetEditor/ResultColumnHandle.h"
#include "SheetEditor/SheetEditorFixture.h"

#include <QAccessible>

namespace vell::testsupport {
namespace {

class ResultColumnTest : public SheetEditorTest {
protected:
    // The handle's centre, in the editor, lies on the divider.
    static double handleCentre(const SheetEditor& editor) {
        const QRect handle = editor.columnHandle().geometry();
        return handle.left() + handle.width() / 2.0;
    }
    static double dividerInEditor(const SheetEditor& editor) {
        const CalcTextView& view = editor.textView();
        return view.geometry().left() + view.viewport()->geometry().left() + view.dividerX();
    }
};

TEST_F(ResultColumnTest, APressWithinSevenPointsOfTheDividerResizesEveryEditor) {
    openSheets({"1\n2"});
    Window& first = openWindow();
    Window& second = openWindow();
    CalcTextView& view = first.view();
    const double divider = view.dividerX();
    ASSERT_EQ(divider, 800 - 180 - 30);

    const QPointF below(divider + 7.5, 500);
    mouse(view, QEvent::MouseButtonPress, below);
    mouse(view, QEvent::MouseMove, below - QPointF(40, 0));
    mouse(view, QEvent::MouseButtonRelease, below - QPointF(40, 0));
    EXPECT_EQ(settings.resultColumnWidth(), 180);

    const QPointF on(divider - 7, 500);
    mouse(view, QEvent::MouseButtonPress, on);
    mouse(view, QEvent::MouseMove, on - QPointF(40, 0));
    mouse(view, QEvent::MouseButtonRelease, on - QPointF(40, 0));
    EXPECT_EQ(settings.resultColumnWidth(), 220);
    EXPECT_EQ(defaults.stored("vell.resultColumnWidth").toDouble(), 220);

    for (Window* window : {&first, &second}) {
        EXPECT_EQ(window->view().dividerX(), 800 - 220 - 30);
        EXPECT_EQ(window->view().lineWrapColumnOrWidth(), 50 + 800 - 50 - 220 - 42);
        EXPECT_NEAR(handleCentre(*window->editor), dividerInEditor(*window->editor), 1);
    }

    // Far to the right it stops at the narrowest column; the text runs wider again.
    mouse(view, QEvent::MouseButtonPress, QPointF(view.dividerX(), 500));
    mouse(view, QEvent::MouseMove, QPointF(view.dividerX() + 400, 500));
    mouse(view, QEvent::MouseButtonRelease, QPointF(view.dividerX() + 400, 500));
    EXPECT_EQ(settings.resultColumnWidth(), 84);
}

TEST_F(ResultColumnTest, TheGripDragsTheWidthForEveryEditor) {
    openSheets({"1"});
    SheetEditor& editor = *openWindow().editor;
    ResultColumnHandle& grip = editor.columnHandle();
    EXPECT_EQ(grip.accessibleName(), "Answer column width");
    settings.setLanguage(AppLanguage::japanese);
    EXPECT_EQ(grip.accessibleName(), "解答欄の幅");
    settings.setLanguage(AppLanguage::english);
    EXPECT_NEAR(handleCentre(editor), dividerInEditor(editor), 1);

    const QPoint centre(grip.width() / 2, grip.height() / 2);
    QTest::mousePress(&grip, Qt::LeftButton, {}, centre);
    QMouseEvent move(QEvent::MouseMove, QPointF(centre - QPoint(40, 0)),
                     grip.mapToGlobal(QPointF(centre - QPoint(40, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&grip, &move);
    EXPECT_TRUE(grip.isDragging());
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, centre - QPoint(40, 0));
    EXPECT_FALSE(grip.isDragging());
    EXPECT_EQ(settings.resultColumnWidth(), 220);
    EXPECT_NEAR(handleCentre(editor), dividerInEditor(editor), 1);
}

// A window too narrow for the width the user set (a half tile at 200 %, two windows side by side)
// shows a narrower column while it is so narrow; widened again, or started again, it shows the width
// the user set. Only a drag changes what is kept.
TEST_F(ResultColumnTest, ANarrowWindowShowsANarrowerColumnAndKeepsTheWidthTheUserSet) {
    openSheets({"1\n2"});
    Window& narrow = openWindow();
    Window& wide = openWindow();
    CalcTextView& view = narrow.view();
    mouse(view, QEvent::MouseButtonPress, QPointF(view.dividerX(), 300));
    mouse(view, QEvent::MouseMove, QPointF(view.dividerX() - 20, 300));
    mouse(view, QEvent::MouseButtonRelease, QPointF(view.dividerX() - 20, 300));
    ASSERT_EQ(settings.resultColumnWidth(), 200);

    for (const int width : {420, 340, 300, 240}) {
        narrow.editor->resize(width, 600);
        settle();
        const double room = view.viewport()->width();
        // Narrower while the editor is narrow: first to leave 150 of the editor, then to leave the text
        // 160 beside it, down to 60; then the text gives way.
        const double shown =
            std::clamp(room - 50 - 160 - 42, 60.0, std::max(ResultColumn::minimum, room - 150));
        ASSERT_LT(shown, 200);
        SCOPED_TRACE(std::to_string(width) + " wide");
        EXPECT_EQ(view.dividerX(), room - shown - 30);
        EXPECT_EQ(view.lineWrapColumnOrWidth(), 50 + room - 50 - shown - 42);
        EXPECT_LT(view.lineWrapColumnOrWidth(), view.dividerX()) << "the text ends before the answers";
        EXPECT_NEAR(handleCentre(*narrow.editor), dividerInEditor(*narrow.editor), 1);
        EXPECT_EQ(settings.resultColumnWidth(), 200);
        EXPECT_EQ(defaults.stored("vell.resultColumnWidth").toDouble(), 200);
        // The other window shows the width the user set.
        EXPECT_EQ(wide.view().dividerX(), 800 - 200 - 30);
    }

    narrow.editor->resize(800, 600);
    settle();
    EXPECT_EQ(view.dividerX(), 800 - 200 - 30);
    EXPECT_NEAR(handleCentre(*narrow.editor), dividerInEditor(*narrow.editor), 1);
    EXPECT_EQ(AppSettings(defaults.open()).resultColumnWidth(), 200) << "after a restart";

    // A drag in a narrow window starts from the column the user sees there, and sets what it shows.
    narrow.editor->resize(420, 600);
    settle();
    const double shown = view.columnWidth();
    ASSERT_LT(shown, 200);
    const double divider = view.dividerX();
    mouse(view, QEvent::MouseButtonPress, QPointF(divider, 300));
    mouse(view, QEvent::MouseMove, QPointF(divider + 10, 300));
    mouse(view, QEvent::MouseButtonRelease, QPointF(divider + 10, 300));
    EXPECT_EQ(settings.resultColumnWidth(), shown - 10);
    EXPECT_EQ(view.dividerX(), divider + 10);
    ResultColumnHandle& grip = narrow.editor->columnHandle();
    const QPoint centre(grip.width() / 2, grip.height() / 2);
    QTest::mousePress(&grip, Qt::LeftButton, {}, centre);
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(4, 0)),
                     grip.mapToGlobal(QPointF(centre + QPoint(4, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&grip, &move);
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, centre + QPoint(4, 0));
    EXPECT_EQ(settings.resultColumnWidth(), shown - 14);
}

} // namespace
} // namespace vell::testsupport
