/*
 * Drives the main menu's sync button and panel against a test server and checks the texts on
 * screen, the button's state and the number of upload requests. A test stores finished
 * evaluations, presses the button, then steps the program until the menu reports that the sync has
 * ended. Stored rows and the server's request log carry over between the cases of one test, so a
 * looping test has to settle its rows and compare request counts before and after.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/ui/button.hpp"
#include "engine/ui/ui_driver.hpp"
#include "eval_server.hpp"
#include "menus/main_menu_controller.hpp"
#include "storage/db_handler.hpp"
#include "support/menu_fixture.hpp"

namespace {

const std::string k_SyncButton = "Canvas/SafeArea/SyncButton";
const std::string k_SyncPanel = "Canvas/SafeArea/SyncPanel";
const std::string k_Message = k_SyncPanel + "/Panel/Message";
const std::string k_Progress = k_SyncPanel + "/Panel/Progress";
const std::string k_Close = k_SyncPanel + "/Panel/CloseButton";

// Only a count of 1 takes the singular: 1 gives "Hay 1 evaluación", 2 gives "Hay 2 evaluaciones".
std::string StartText(int count) {
    return "Comenzando sincronización.\nHay " + std::to_string(count) +
           (count == 1 ? " evaluación" : " evaluaciones") +
           " para sincronizar.\nPor favor espere y no cierre la aplicación.";
}

// Signed in through the sign-in screen, so uploads carry a token the server accepts.
class SyncPanelTest : public menus_test::MenuTest {
protected:
    void SetUp() override { SignInThroughLoginScreen(); }

    semilla::MainMenuController* Menu() { return ComponentAt<semilla::MainMenuController>("MainMenu"); }
    // A missing button counts as one that cannot be pressed.
    bool SyncButtonInteractable() {
        auto* button = ComponentAt<engine::Button>(k_SyncButton);
        return button && button->Interactable();
    }
    // Names restart at F0 on each call, so a looping test gets the same names again; the returned
    // ids tell the rows apart.
    std::vector<std::int64_t> StoreFinished(int count) {
        std::vector<std::int64_t> ids;
        for (int i = 0; i < count; ++i) ids.push_back(StoreEvaluation("F" + std::to_string(i), semilla::k_StatusFinished));
        return ids;
    }
    // Steps until the sync ends, noting each progress text the screen showed.
    std::vector<std::string> ProgressUntilTheSyncEnds() {
        // Starts with the text already on screen, so "0/3" is noted before the first step and
        // back() has something to return.
        std::vector<std::string> shown{Read(k_Progress)};
        // The text is read before the sync flag is tested, so the empty text shown at the end is
        // noted too. The menu is looked up afresh at each step and must exist.
        bool ended = StepUntil([&] {
            if (Read(k_Progress) != shown.back()) shown.push_back(Read(k_Progress));
            return !Menu()->SyncInProgress();
        });
        // EXPECT and not ASSERT, because GoogleTest's fatal checks cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(ended) << "the sync did not end";
        return shown;
    }
    // Counts over the server's whole request log; each comparison adds 0 or 1, so sign-in and
    // other paths add nothing.
    std::size_t SyncRequests() {
        std::size_t count = 0;
        for (const auto& request : Server().Requests()) count += request.path == evalserver::k_SyncPath;
        return count;
    }
};

// Progress counts uploads answered, not accepted: with the second of three refused it still passes
// through "2/3". The last count never shows, since the text is emptied when the sync ends. In the
// report, the accepted count picks singular or plural, so one of two reads "Se sincronizó".
TEST_F(SyncPanelTest, EachSyncCountsItsUploadsAndReportsAcceptedAndRefusedOnes) {
    using evalserver::Endpoint;
    using evalserver::FaultKind;
    struct Case {
        const char* label;
        int rows;
        std::optional<int> refusedRequest;  // the nth upload is refused; 0 refuses every one
        std::vector<std::string> progress;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"one accepted", 1, std::nullopt, {"0/1", ""},
         "Fin de la sincronización.\nSe sincronizó con éxito 1 evaluacion de un total de 1."},
        {"three, the second refused", 3, 2, {"0/3", "1/3", "2/3", ""},
         "Fin de la sincronización.\nSe sincronizaron con éxito 2 evaluaciones de un total de 3.\n\n1 evaluación no fue "
         "sincronizada. Inténtelo más tarde."},
        {"three, none accepted", 3, 0, {"0/3", "1/3", "2/3", ""},
         "Fin de la sincronización.\nSe sincronizaron con éxito 0 evaluaciones de un total de 3.\n\n3 evaluaciones no "
         "fueron sincronizadas. Inténtelo más tarde."},
        {"two, one accepted", 2, 1, {"0/2", "1/2", ""},
         "Fin de la sincronización.\nSe sincronizó con éxito 1 evaluacion de un total de 2.\n\n1 evaluación no fue "
         "sincronizada. Inténtelo más tarde."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Server().ClearFaults();
        // Tests whether a value is present, not whether it is nonzero, so 0 still injects a fault
        // and nullopt injects none.
        if (c.refusedRequest)
            Server().InjectFault({Endpoint::Sync, {FaultKind::ErrorStatus, 500, 0}, *c.refusedRequest});
        std::vector<std::int64_t> ids = StoreFinished(c.rows);
        // The log still holds earlier cases' requests, so only the difference belongs to this
        // case.
        const std::size_t requestsBefore = SyncRequests();

        Press(k_SyncButton);
        EXPECT_TRUE(Shown(k_SyncPanel));
        // Read before any stepping, because the report later replaces this text in the same field.
        EXPECT_EQ(Read(k_Message), StartText(c.rows));
        EXPECT_FALSE(SyncButtonInteractable());
        EXPECT_EQ(ProgressUntilTheSyncEnds(), c.progress);
        EXPECT_EQ(Read(k_Message), c.report);
        EXPECT_TRUE(SyncButtonInteractable());
        // One request per row, refused or not: a refused upload is not sent again within the same
        // sync.
        EXPECT_EQ(SyncRequests() - requestsBefore, static_cast<std::size_t>(c.rows));

        // Refused rows stay waiting; they would join the next case's sync.
        for (std::int64_t id : ids)
            if (semilla::DBHandler* db = Db()) db->UpdateEvaluationStatus(static_cast<int>(id), semilla::k_StatusSynced);
        // Closing here lets the next case show that its own press opens the panel.
        Press(k_Close);
        EXPECT_FALSE(Shown(k_SyncPanel));
    }
}

// The second start is tried through the button and then by a direct call. Neither may reset the
// texts or add uploads, so two rows give exactly two requests.
TEST_F(SyncPanelTest, ASecondStartDuringASyncIsIgnored) {
    StoreFinished(2);
    Press(k_SyncButton);
    EXPECT_FALSE(engine::UiDriver::Press(k_SyncButton)) << "the sync button cannot be pressed while a sync runs";
    Menu()->TryToUploadEvaluations();  // even when asked directly
    EXPECT_EQ(Read(k_Message), StartText(2));
    EXPECT_EQ(Read(k_Progress), "0/2");
    ProgressUntilTheSyncEnds();
    EXPECT_EQ(SyncRequests(), 2u);
    EXPECT_EQ(Read(k_Message), "Fin de la sincronización.\nSe sincronizaron con éxito 2 evaluaciones de un total de 2.");
}

// The evaluator comes back to the main menu while a sync runs and asks again: the new
// menu counts what is still waiting and hears every one of those results.
TEST_F(SyncPanelTest, AMenuEnteredDuringASyncHearsTheRestOfIt) {
    using evalserver::Endpoint;
    using evalserver::FaultKind;
    StoreFinished(3);
    // The delay applies to each upload and keeps the sync running long enough to change menus in
    // the middle of it.
    Server().InjectFault({Endpoint::Sync, {FaultKind::Delay, 200, 0.3}, 0});
    Press(k_SyncButton);
    // Fatal on failure, because the numbers below rest on one row done and two still waiting.
    ASSERT_TRUE(StepUntil([&] { return Read(k_Progress) == "1/3"; }));
    Open("MainMenu");
    // The new menu has started nothing itself, so it reports no sync although the earlier one has
    // uploads left.
    EXPECT_FALSE(Menu()->SyncInProgress());
    Press(k_SyncButton);
    EXPECT_EQ(Read(k_Message), StartText(2));
    EXPECT_EQ(ProgressUntilTheSyncEnds(), (std::vector<std::string>{"0/2", "1/2", ""}));
    EXPECT_EQ(Read(k_Message), "Fin de la sincronización.\nSe sincronizaron con éxito 2 evaluaciones de un total de 2.");
    EXPECT_TRUE(SyncButtonInteractable());
    // One upload before the change of menu and two after it make three; asking again sends no row
    // twice.
    EXPECT_EQ(SyncRequests(), 3u);
}

TEST_F(SyncPanelTest, ClosingThePanelLeavesTheSyncRunningAndTheReportReopensIt) {
    StoreFinished(1);
    Press(k_SyncButton);
    Press(k_Close);
    EXPECT_FALSE(Shown(k_SyncPanel));
    // Closing only hides the panel; the end of the sync shows it again with the report.
    EXPECT_TRUE(Menu()->SyncInProgress());
    ProgressUntilTheSyncEnds();
    EXPECT_TRUE(Shown(k_SyncPanel));
    EXPECT_EQ(Read(k_Message), "Fin de la sincronización.\nSe sincronizó con éxito 1 evaluacion de un total de 1.");
}

TEST_F(SyncPanelTest, NoConnectionOrNothingToUploadIsShownWithoutStartingASync) {
    struct Case {
        const char* label;
        bool reachable;
        int rows;
        std::string message;
    };
    // The order matters: the second case leaves a finished row waiting, so the case with nothing
    // waiting has to come first.
    const std::vector<Case> cases = {
        {"nothing waiting", true, 0, "No hay evaluaciones en esta sesión para sincronizar"},
        {"no internet", false, 1, "No hay conexión a internet.\nUna vez conectado, inténtelo nuevamente."},
    };
    StoreEvaluation("U1", semilla::k_StatusUnfinished);  // an unfinished evaluation is not uploaded
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        GetPlatform().SetInternetReachable(c.reachable);
        StoreFinished(c.rows);
        Press(k_SyncButton);
        EXPECT_TRUE(Shown(k_SyncPanel));
        EXPECT_EQ(Read(k_Message), c.message);
        EXPECT_EQ(Read(k_Progress), "");
        EXPECT_FALSE(Menu()->SyncInProgress());
        EXPECT_TRUE(SyncButtonInteractable());
        // Gives an upload started by mistake some frames to reach the server before the requests
        // are counted.
        StepFrames(5);
        EXPECT_EQ(SyncRequests(), 0u);
        Press(k_Close);
    }
}

}  // namespace
