// Name writing in the real "WriteName" scene: strokes from the first finger, thinned by the
// resolution and never drawn on the controls, erasing, and the capture that ends the
// section with the picture of the strokes alone.

#include "media/draw_manager.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"
#include "flow/game_manager.hpp"
#include "media/line.hpp"
#include "media/media_file.hpp"
#include "model/global_data.hpp"
#include "support/captured_image.hpp"
#include "support/media_fixture.hpp"
#include "support/persistent_root_fixture.hpp"

namespace {

using engine::LogLevel;
using engine::Vec2;
using semilla::GlobalData;
using semilla::Sections;
using testing_support::CapturedImage;

constexpr const char* k_Replay = "Canvas/SafeArea/ReplayButton";
constexpr const char* k_Erase = "Canvas/SafeArea/EraseButton";
constexpr const char* k_Done = "Canvas/SafeArea/DoneButton";
// Seconds until the done button shows (the scene's delay of 2 s, and a frame).
constexpr double k_DoneDelay = 2.05;
// The camera's background, where no stroke or board is.
constexpr testing_support::Rgb k_Background{0xDD, 0xF1, 0xFA};

// 0-255: how bright a pixel is.
int Brightness(testing_support::Rgb c) { return (c.r + c.g + c.b) / 3; }

// A stroke object as the scene's template makes it: a line renderer and the Line over it.
class LineTest : public testing_support::HeadlessTest {
protected:
    // Waking is deferred until the Line's renderer field is set, so that the Line does not wake
    // without it. The field is given the object's name, so that string must match the one passed
    // to CreateObject.
    LineTest() {
        GetEngine().BeginDeferAwake();
        engine::GameObject& object = CreateObject("Stroke");
        renderer = &object.AddComponent<engine::LineRenderer>();
        line = &object.AddComponent<semilla::Line>();
        core_testing::SetField(*line, "_renderer", engine::Value("Stroke"));
        GetEngine().EndDeferAwake();
    }
    engine::LineRenderer* renderer = nullptr;
    semilla::Line* line = nullptr;
};

TEST_F(LineTest, APointIsKeptOnlyWhenFartherThanTheResolutionFromTheLastKeptOne) {
    struct Case {
        Vec2 point;
        bool kept;
    };
    // Distances from the last point kept: the first two points always stay.
    const Case cases[] = {
        {{0, 0}, true},       {{0, 0}, true},         {{0.05f, 0}, false}, {{0.1f, 0}, false},
        {{0, -0.1f}, false},  {{0.3f, 0.4f}, true},   {{0.3f, 0.45f}, false}, {{0.3f, 0.55f}, true},
    };
    // The distance must be strictly greater than 0.1, so points exactly 0.1 away are dropped. It
    // is measured from the last kept point, not the last one offered: (0.3, 0.45) is 0.05 away and
    // dropped, then (0.3, 0.55) is 0.15 from (0.3, 0.4) and kept.
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.point.x << ", " << c.point.y << ")");
        // Asked before SetPosition, which may make this very point the last kept one and so change
        // the answer.
        EXPECT_EQ(line->CanAppend(c.point), c.kept);
        line->SetPosition(c.point);
        if (c.kept) ++expected;
        ASSERT_EQ(line->PointCount(), expected);
    }
    EXPECT_EQ(renderer->Points().back(), (Vec2{0.3f, 0.55f}));
    EXPECT_FLOAT_EQ(semilla::DrawManager::K_Resolution(), 0.1f);
}

// Finger positions on the writing board, in world units.
constexpr Vec2 k_Left{-4, 0};
constexpr Vec2 k_Right{4, 0};

class DrawManagerTest : public media_test::MediaSceneTest {
protected:
    // References whose object is gone are skipped, so the count is of living strokes. The raw
    // pointers must not be used after an erase.
    std::vector<semilla::Line*> Strokes() {
        std::vector<semilla::Line*> lines;
        for (const auto& line : Drawing().Lines())
            if (line) lines.push_back(line.Get());
        return lines;
    }
    // Refers to the renderer's own list, which grows with the stroke; copy it when the points are
    // needed later.
    static const std::vector<Vec2>& PointsOf(semilla::Line& line) {
        return line.GetGameObject().GetComponent<engine::LineRenderer>()->Points();
    }
    engine::Rect ScreenRectOf(const std::string& path) { return engine::RectTransform::ScreenRectOf(*Find(path)); }
    // Each finger goes down, moves and comes up where it is, a frame per change.
    void Down(Vec2 world, int finger = 0) { DownAtScreen(ScreenOf(world), finger); }
    // The position is remembered so that Up can release the finger where it last was, and the
    // frame stepped lets the scene see this change before the next one.
    void DownAtScreen(Vec2 screen, int finger = 0) {
        _at[finger] = screen;
        TouchDown(screen, finger);
        StepFrames(1);
    }
    void MoveTo(Vec2 world, int finger = 0) { MoveToScreen(ScreenOf(world), finger); }
    void MoveToScreen(Vec2 screen, int finger = 0) {
        _at[finger] = screen;
        TouchMove(screen, finger);
        StepFrames(1);
    }
    // Needs an earlier Down or move of the same finger; otherwise the map supplies a default
    // position.
    void Up(int finger = 0) {
        TouchUp(_at[finger], finger);
        StepFrames(1);
    }
    // The 8 units are crossed in 20 moves of 0.4 each, well over the resolution of 0.1, so
    // thinning drops none of them.
    void DrawAcrossTheBoard() {
        Down(k_Left);
        for (int i = 1; i <= 20; ++i) MoveTo(Vec2::Lerp(k_Left, k_Right, i / 20.0f));
        Up();
    }
    // Ends the drawing once the done button shows, and steps the frame of the capture.
    void FinishDrawing() {
        // The assertion leaves only this helper, not the test that called it: when the button is
        // missing nothing is pressed, and the test goes on to fail at its own checks.
        StepSeconds(k_DoneDelay);
        ASSERT_TRUE(Shown(k_Done));
        Press(k_Done);
        StepFrames(1);
    }
    // A file that cannot be decoded is recorded as a failure here, which matters to callers whose
    // pixel checks would also pass on an empty image.
    CapturedImage DecodedCapture(const std::string& path) {
        CapturedImage image;
        EXPECT_TRUE(CapturedImage::Decode(path, image)) << path;
        return image;
    }

private:
    // The last screen position of each finger, by finger number.
    std::map<int, Vec2> _at;
};

TEST_F(DrawManagerTest, ATouchDrawsAStrokeFromTwoEqualPointsAndMovesWithinTheResolutionAddNothing) {
    OpenWithoutEvaluation("WriteName");
    Down(k_Left);
    ASSERT_EQ(Strokes().size(), 1u);
    semilla::Line& stroke = *Strokes()[0];
    ASSERT_EQ(PointsOf(stroke).size(), 2u) << "a tap leaves a dot";
    EXPECT_EQ(PointsOf(stroke)[0], PointsOf(stroke)[1]);

    // Offsets are from the start of the stroke: 0.05 is too near, 0.5 is kept, and 0.56 is only
    // 0.06 from the last kept point. Lifting the finger there does not add it either.
    MoveTo(k_Left + Vec2{0.05f, 0});
    EXPECT_EQ(stroke.PointCount(), 2);
    MoveTo(k_Left + Vec2{0.5f, 0});
    EXPECT_EQ(stroke.PointCount(), 3);
    MoveTo(k_Left + Vec2{0.56f, 0});
    Up();
    EXPECT_EQ(stroke.PointCount(), 3) << "the stroke ends at its last kept point";
    // The tolerance allows for the way from world to screen units and back.
    EXPECT_NEAR(PointsOf(stroke).back().x, k_Left.x + 0.5f, 0.01f);

    Down(k_Right);
    MoveTo(k_Right + Vec2{0, 1});
    Up();
    ASSERT_EQ(Strokes().size(), 2u) << "each touch starts a stroke of its own";
    EXPECT_EQ(stroke.PointCount(), 3);
    EXPECT_EQ(Strokes()[1]->PointCount(), 3);
}

TEST_F(DrawManagerTest, NothingIsDrawnOnTheControls) {
    OpenWithoutEvaluation("WriteName");
    StepSeconds(6);  // the instruction has ended: its replay button shows
    ASSERT_TRUE(Shown(k_Replay));

    // A touch that starts on a control draws nothing, even once it moves off it.
    for (const char* control : {k_Replay, k_Erase}) {
        SCOPED_TRACE(control);
        // The finger goes down on the control and then crosses the open board, so a check made
        // only at each point, not at the start of the touch, would let a stroke begin.
        DownAtScreen(ScreenRectOf(control).Center());
        MoveTo(k_Left);
        MoveTo(k_Right);
        Up();
        EXPECT_TRUE(Strokes().empty());
    }

    // A drawing finger that passes over a control adds no point there.
    const engine::Rect erase = ScreenRectOf(k_Erase);
    Down(k_Left);
    const Vec2 start = ScreenOf(k_Left);
    // Thirty steps onto the button and thirty away from it in one touch, which must remain a
    // single stroke.
    for (int i = 1; i <= 30; ++i) MoveToScreen(Vec2::Lerp(start, erase.Center(), i / 30.0f));
    for (int i = 1; i <= 30; ++i) MoveToScreen(Vec2::Lerp(erase.Center(), ScreenOf(k_Right), i / 30.0f));
    Up();
    ASSERT_EQ(Strokes().size(), 1u);
    // Counts the points looked at, so the test cannot pass merely because the stroke is nearly
    // empty.
    int onTheBoard = 0;
    for (Vec2 point : PointsOf(*Strokes()[0])) {
        EXPECT_FALSE(erase.Contains(ScreenOf(point))) << "a point on the erase button";
        ++onTheBoard;
    }
    EXPECT_GT(onTheBoard, 20) << "the frames off the button still draw";
}

TEST_F(DrawManagerTest, ASecondFingerNeitherStartsNorExtendsAStroke) {
    OpenWithoutEvaluation("WriteName");
    Down(k_Left, 0);
    Down(k_Right, 1);
    // Both moves are far longer than the resolution, so they would add points if this finger were
    // followed.
    MoveTo(k_Right + Vec2{1, 1}, 1);
    MoveTo(k_Right + Vec2{2, 0}, 1);
    ASSERT_EQ(Strokes().size(), 1u);
    EXPECT_EQ(Strokes()[0]->PointCount(), 2) << "the first finger stayed put";
    Up(0);
    // With the first finger lifted, the second is the only one down, yet it must not take over the
    // old stroke or begin one.
    MoveTo(k_Right + Vec2{-2, -1}, 1);
    Up(1);
    ASSERT_EQ(Strokes().size(), 1u);
    EXPECT_EQ(Strokes()[0]->PointCount(), 2);
}

TEST_F(DrawManagerTest, TheInstructionHidesItsReplayButtonForTheLengthOfTheClip) {
    OpenWithoutEvaluation("WriteName");
    auto* source = Find("DrawManager")->GetComponent<engine::AudioSource>();
    ASSERT_TRUE(source->Clip());
    const double length = source->Clip()->Length();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FALSE(Shown(k_Replay));
    // The button returns 0.1 seconds after the clip ends, so stepping the bare length is not
    // enough, while another 0.15 seconds is.
    StepSeconds(length);
    EXPECT_FALSE(Shown(k_Replay)) << "0.1 seconds after the clip";
    StepSeconds(0.15);
    ASSERT_TRUE(Shown(k_Replay));

    Press(k_Replay);
    EXPECT_FALSE(Shown(k_Replay));
    // The first wait has about 0.6 seconds left when the instruction starts over. The next 1.0
    // second passes that moment, so a wait still running would show the button too early. This
    // needs a clip longer than about 0.9 seconds, or the new wait would be over as well.
    StepSeconds(length - 0.5);
    Drawing().ReplayInstruction();  // starts over: the earlier wait no longer counts
    StepSeconds(1.0);
    EXPECT_FALSE(Shown(k_Replay));
    StepSeconds(length);
    EXPECT_TRUE(Shown(k_Replay));
}

TEST_F(DrawManagerTest, EndingTheDrawingCapturesTheStrokesWithoutTheControlsAndHandsTheSectionBack) {
    StartEvaluationAt(Sections::BW_WriteName);
    ASSERT_EQ(ActiveScene().Name(), "WriteName");
    DrawAcrossTheBoard();
    // The points are copied and the buttons measured before the capture, so the picture is
    // compared with the state it was taken from.
    const std::vector<Vec2> drawn = PointsOf(*Strokes()[0]);
    const engine::Rect done = ScreenRectOf(k_Done);
    const engine::Rect erase = ScreenRectOf(k_Erase);
    FinishDrawing();

    // The name comes from the evaluation's date and row number, not from the moment of the
    // capture, so the test can work it out exactly.
    const std::string name = "Screenshot_" + semilla::MediaFile::Timestamp(GlobalData::CurrentEvaluation->Date) +
                             "_" + std::to_string(GlobalData::CurrentEvaluationRowID) + ".jpeg";
    const std::string path = (DataDir() / name).string();
    EXPECT_EQ(DataFiles("Screenshot_"), std::vector<std::string>{name});
    EXPECT_EQ(GlobalData::CurrentEvaluation->Assessment.WriteNameImagePath, path);
    EXPECT_EQ(GlobalData::CurrentSection, Sections::Verbal_Market) << "the section was handed back";
    EXPECT_EQ(Loads().back(), "Worlds");
    auto row = StoredRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->evaluationSectionIndex, 2);
    // A plain text search in the stored JSON, which holds only while the path has no characters
    // that JSON escapes.
    EXPECT_NE(row->assessment.find("\"WriteNameImagePath\":\"" + path + "\""), std::string::npos) << row->assessment;
    EXPECT_TRUE(Find("Canvas")->GetComponent<engine::Canvas>()->Enabled()) << "the interface comes back";

    CapturedImage image = DecodedCapture(path);
    // The picture has to be of this size for screen positions to serve directly as pixel positions
    // below.
    ASSERT_EQ(image.width, 1920);
    ASSERT_EQ(image.height, 1080);
    for (Vec2 point : drawn) {
        const Vec2 at = ScreenOf(point);
        // The background has a brightness of 237, (221 + 241 + 250) / 3, so a limit of 80 clearly
        // tells a dark stroke from it.
        EXPECT_LT(Brightness(image.At(static_cast<int>(at.x), static_cast<int>(at.y))), 80) << "no stroke at " << at.x;
    }
    // The background colour at the middle of each button shows that the interface was hidden
    // during the capture.
    for (const engine::Rect& control : {done, erase}) {
        const Vec2 centre = control.Center();
        const testing_support::Rgb shown = image.At(static_cast<int>(centre.x), static_cast<int>(centre.y));
        EXPECT_TRUE(testing_support::Near(shown, k_Background))
            << "a control at " << centre.x << ", " << centre.y;
    }
}

TEST_F(DrawManagerTest, ErasingRemovesEveryStrokeSoTheImageShowsAnEmptyBoard) {
    OpenWithoutEvaluation("WriteName");
    DrawAcrossTheBoard();
    Down(k_Left + Vec2{0, 1});
    MoveTo(k_Right + Vec2{0, 1});
    ASSERT_EQ(Strokes().size(), 2u);
    Up();
    // Copies the references, not the strokes, so each one can be asked afterwards whether its
    // object still exists.
    std::vector<engine::Ref<semilla::Line>> before = Drawing().Lines();
    Press(k_Erase);
    StepFrames(1);
    EXPECT_TRUE(Drawing().Lines().empty());
    for (const auto& line : before) EXPECT_FALSE(line) << "a stroke's object outlived the erase";
    MoveTo(k_Right);  // a finger still moving after the erase extends nothing
    EXPECT_TRUE(Drawing().Lines().empty());

    FinishDrawing();
    const std::vector<std::string> files = DataFiles("Screenshot_");
    ASSERT_EQ(files.size(), 1u);
    CapturedImage image = DecodedCapture((DataDir() / files[0]).string());
    // Every pixel is read as three bytes. A sum below 240 is an average below 80, the same limit
    // that marks a stroke in the capture test.
    int dark = 0;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        if (image.rgb[i] + image.rgb[i + 1] + image.rgb[i + 2] < 3 * 80) ++dark;
    EXPECT_EQ(dark, 0) << "the board is empty";
}

TEST_F(DrawManagerTest, ASecondPressOfTheDoneButtonEndsNoFurtherSection) {
    StartEvaluationAt(Sections::BW_WriteName);
    StepSeconds(k_DoneDelay);
    Press(k_Done);
    // Again in the same frame, while the capture waits for its end (the hidden interface
    // takes no finger, but the operation can still be called).
    Drawing().TakeScreenShotAndGoToNextScene();
    StepFrames(1);
    Press(k_Done);  // after the hand-back: the next scene was refused, this one stays
    StepFrames(2);
    // The same index as after a single hand-back; a second one would have moved the section on and
    // might have left another picture.
    EXPECT_EQ(Manager().CurrentSectionIndex(), 2);
    EXPECT_EQ(GlobalData::CurrentSection, Sections::Verbal_Market);
    EXPECT_EQ(DataFiles("Screenshot_").size(), 1u);
}

TEST_F(DrawManagerTest, WithoutAnEvaluationTheImageIsNamedAfterTheCurrentTime) {
    OpenWithoutEvaluation("WriteName");
    // The time of the capture is not known exactly, so it is bracketed by stamps taken before and
    // after. Comparing them as text works because they have a fixed width and run from year to
    // second.
    const std::string before = semilla::MediaFile::Timestamp(semilla::Evaluation::LocalNow());
    FinishDrawing();
    const std::string after = semilla::MediaFile::Timestamp(semilla::Evaluation::LocalNow());
    const std::vector<std::string> files = DataFiles("Screenshot_");
    ASSERT_EQ(files.size(), 1u);
    // Skips the 11 characters of "Screenshot_" and takes the 15 of a stamp such as
    // 20240102_030405. The comparison below then proves that no row number follows it.
    const std::string stamp = files[0].substr(11, 15);
    EXPECT_EQ(files[0], "Screenshot_" + stamp + ".jpeg");
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_TRUE(Logged().Contains(LogLevel::Warning, "no GameManager to hand back to"));
    EXPECT_TRUE(Find("Canvas")->GetComponent<engine::Canvas>()->Enabled());
}

// Two evaluations created within the same second each keep their own file.
TEST_F(DrawManagerTest, EvaluationsCreatedInTheSameSecondGetFilesOfTheirOwn) {
    StartEvaluationAt(Sections::BW_WriteName);
    const std::string first = semilla::MediaFile::PathFor("Screenshot_", ".jpeg");
    // Only the row number changes while the date stays, so it alone must keep the two paths apart.
    GlobalData::CurrentEvaluationRowID += 1;
    EXPECT_NE(semilla::MediaFile::PathFor("Screenshot_", ".jpeg"), first);
}

TEST(MediaFileTest, TimeStampsAreYearMonthDayAndTheTimeOnTheTwentyFourHourClock) {
    using namespace std::chrono;
    struct Case {
        semilla::DateTime time;
        const char* text;
    };
    // The first time needs a leading zero in every part after the year; the second would read 11
    // instead of 23 on a twelve-hour clock.
    const Case cases[] = {
        {local_days{year{2024} / January / 2} + hours{3} + minutes{4} + seconds{5}, "20240102_030405"},
        {local_days{year{2019} / December / 31} + hours{23} + minutes{59} + seconds{59}, "20191231_235959"},
    };
    for (const Case& c : cases) EXPECT_EQ(semilla::MediaFile::Timestamp(c.time), c.text);
    // Backslashes become forward slashes and the rest of the path is left as it was.
    EXPECT_EQ(semilla::MediaFile::StoredPath("C:\\data\\Audio_1.ogg"), "C:/data/Audio_1.ogg");
}

}  // namespace
