// The menu's Find command: the picker's choice opens as its menu entry would, and every
// opening, from the menu or the picker, puts that favorite first among the recent ones.
#include "AddinFixture.h"

#include "FavRecent.h"
#include "FavUtils.h"

#include <QDialog>
#include <QLineEdit>

#include <string>
#include <vector>

using ui::ScriptedModalInteraction;

namespace {

using Open = RecordingHost::Open;
using FindFavoriteClickTest = AddinTest;

// The cases run in order on one expert, so the recent list builds up. Each opening moves its id to
// the front, and a failed check leaves the list unchanged. The query "tools bet" matches the
// group's name together with the alias. Beta's menu name has index 4 because its "1|0|…" record
// sorts after the four top-level ones.
TEST_F(FindFavoriteClickTest, OpensTheChosenFavoriteAsItsMenuEntryWouldAndNotesIt) {
    const std::string beta = MakeFile("Apps/Beta.pas");
    const std::string app = MakeFile("Apps/App.dpr");
    const std::string open = MakeFile("Apps/Open.pas");
    const std::string gone = PathOf("Apps/Gone.pas");
    StoreFavorites({Record(0, 0, fitGroup, 1, "", "Tools"), Record(1, 0, fitUnit, 2, beta, "Beta"),
                    Record(0, 1, fitProject, 3, app, "Application"),
                    Record(0, 2, fitUnit, 4, gone, "Gone unit"),
                    Record(0, 3, fitUnit, 5, open, "Open unit")},
                   5);
    CreateExpert();

    struct Case {
        std::string label;
        std::string how; // "menu ENTRY", "find QUERY" (Enter), "cancel QUERY"
        std::vector<Open> opens;
        std::string error; // the error box's text, if any
        std::vector<int> recent;
    };
    const std::vector<Case> cases = {
        {"nothing yet", "cancel be", {}, "", {}},
        {"a unit in a group", "find tools bet", {{Open::File, beta}}, "", {2}},
        {"a project", "find appl", {{Open::Project, app}}, "", {3, 2}},
        // Nothing typed: the most recent first.
        {"the most recent", "find ", {{Open::Project, app}}, "", {3, 2}},
        {"from the menu", "menu FavItem_4_2", {{Open::File, beta}}, "", {2, 3}},
        {"a missing file", "find gone", {}, "Unit: \"" + gone + "\" does not exists.", {2, 3}},
        {"a file already open",
         "find open unit",
         {},
         "Unit: \"" + open + "\" is already opened",
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host.opens.clear();
        // Open.pas is always listed as open in the host, so choosing it must give the
        // already-opened error.
        host.openFiles = {open};
        const qsizetype errorsBefore = modal.ErrorTexts().size();
        const std::string verb = c.how.substr(0, c.how.find(' '));
        const std::string rest = c.how.substr(c.how.find(' ') + 1);
        if (verb == "menu") {
            ASSERT_TRUE(host.Click(rest));
        } else {
            // Types the query into the picker's search field. Then it cancels, or it clicks Open
            // as Enter would. If the field is missing, the dialog is cancelled, so the case fails
            // on its expectations instead of hanging.
            modal.QueueDialog([&](QDialog& dialog) {
                auto* search = dialog.findChild<QLineEdit*>(QStringLiteral("edtSearch"));
                if (search == nullptr)
                    return int(ui::mrCancel);
                search->setText(QString::fromStdString(rest));
                if (verb == "cancel") {
                    dialog.reject();
                    return ScriptedModalInteraction::ResultOf(dialog);
                }
                return ScriptedModalInteraction::ClickButton(QStringLiteral("btnOpen"))(dialog);
            });
            ASSERT_TRUE(host.Click("FindFavoriteItem"));
        }
        EXPECT_EQ(host.opens, c.opens);
        const QStringList errors = modal.ErrorTexts().mid(errorsBefore);
        EXPECT_EQ(errors.join('\n').toStdString(), c.error);
        EXPECT_EQ(RecentFavorites(expert->FavoriteItems()), c.recent);
    }
    // Every queued picker answer was used, so no case skipped its dialog.
    EXPECT_TRUE(modal.AllAnswersUsed());
}

} // namespace
