/*
 * Checks that the context menu Qt builds for a plain QTextEdit switches its texts with the app's
 * language setting. Each pass sets a language, lets events settle, builds a fresh menu and
 * compares its action texts against an English and a Japanese marker.
 */
#include "AppTestSupport.h"
#include "Settings/AppSettings.h"

#include <QMenu>
#include <QTextEdit>
#include <memory>

namespace vell {
namespace {

using testsupport::settle;
using testsupport::VellAppTest;

class StockTextsTest : public VellAppTest {};

QStringList menuTexts(QTextEdit& edit) {
    // The caller owns the menu that createStandardContextMenu returns; the unique_ptr deletes it
    // once its texts have been copied.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) texts.push_back(action->text());
    return texts;
}

// The editor's context menu and the other parts Qt draws itself speak the interface language, and follow
// it when it changes.
TEST_F(StockTextsTest, QtsOwnPartsSpeakTheInterfaceLanguage) {
    open();
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("1 + 2"));
    edit.selectAll();
    // Ending on Japanese again checks that the menu follows a change back as well as the first
    // change.
    for (const AppLanguage language : {AppLanguage::japanese, AppLanguage::english, AppLanguage::japanese}) {
        settings().setLanguage(language);
        settle();
        const QStringList texts = menuTexts(edit);
        SCOPED_TRACE(texts.join(QStringLiteral(" | ")).toStdString());
        ASSERT_FALSE(texts.isEmpty());
        const bool english = language == AppLanguage::english;
        // Exactly one marker must match: "Select All" only in English, the Japanese fragment only
        // otherwise.
        EXPECT_EQ(!texts.filter(QStringLiteral("Select All")).isEmpty(), english);
        EXPECT_EQ(texts.filter(QStringLiteral("すべて")).isEmpty(), english);
    }
}

} // namespace
} // namespace vell
