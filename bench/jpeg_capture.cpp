// Capturing the name drawing: the screen capture of a 1920×1080 frame of the "WriteName"
// scene with a name written on its board, as the section makes it at the end of the frame
// (the drawn pixels read back, encoded as JPEG at quality 90 with 4:2:0 chroma by
// libjpeg-turbo, and written as a complete file flushed to the disk), beside libjpeg-turbo's
// own command-line encoder, `cjpeg -quality 90 -sample 2x2`, encoding the same pixels from
// a PPM file into the same folder, in turn in the same run.
//
// Usage: bench_jpeg_capture [--benchmark_repetitions=N] [--data-dir=FOLDER]
// The last line printed is "RATIO jpeg_capture_vs_cjpeg: <value>": the median time of the
// app's capture over that of cjpeg's (the median over repetitions when there are several).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/headless/headless_platform.hpp"
#include "engine/headless/software_renderer.hpp"
#include "engine/render/jpeg_capture.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "app/components.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "tool_comparison.hpp"

namespace {

constexpr double k_Step = 1.0 / 60.0;
constexpr engine::Vec2 k_Screen{1920, 1080};

std::filesystem::path g_folder;

// The WriteName scene from the app's content on the headless screen, a name written on its
// board with the finger, and the frame drawn.
class DrawnFrame {
public:
    DrawnFrame()
        : _platform(g_folder.string()), _engine(_platform), _renderer(_platform), _loader(SEMILLA_CONTENT_DIR) {
        _platform.SetScreenSize(k_Screen);
        _engine.Scenes().SetSource(_loader.Source());
        _engine.Scenes().LoadScene("WriteName");
        Step(3.0);  // the instruction ends and the done button shows
        WriteAName();
        _renderer.RenderFrame();
    }
    engine::SdlRenderTarget& Target() { return *_renderer.Target(); }

    // The frame's pixels as a binary PPM file, the input cjpeg reads.
    bool WritePpm(const std::filesystem::path& path) {
        std::vector<std::uint8_t> rgb;
        int width = 0, height = 0;
        if (!Target().ReadPixels(rgb, width, height)) return false;
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
        return static_cast<bool>(out);
    }

private:
    void Step(double seconds) {
        for (double t = 0; t < seconds; t += k_Step) _engine.Step(k_Step);
    }
    // Letter-like strokes across the board, one finger movement a frame.
    void WriteAName() {
        engine::Input& input = _engine.GetInput();
        for (int letter = 0; letter < 5; ++letter) {
            const float left = 520.0f + letter * 180.0f;
            input.FingerDown(0, {left, 400});
            _engine.Step(k_Step);
            for (int i = 1; i <= 30; ++i) {
                const float t = i / 30.0f;
                input.FingerMove(0, {left + 140 * t, 400 + 260 * std::abs(std::sin(3.1f * t + letter))});
                _engine.Step(k_Step);
            }
            input.FingerUp(0, {left + 140, 400});
            _engine.Step(k_Step);
        }
    }

    engine::HeadlessPlatform _platform;
    engine::Engine _engine;
    engine::SoftwareRenderer _renderer;
    engine::SceneLoader _loader;
};

// The capture the section asks for, once the frame has been drawn (its failures are logged).
bool AppCapture(DrawnFrame& frame, std::string& error) {
    if (frame.Target().WriteJpeg((g_folder / "app.jpeg").string())) return true;
    return (error = "the capture failed (the log says why)", false);
}

bool ToolEncode(std::string& error) {
    return bench::RunTool({"cjpeg", "-quality", std::to_string(engine::k_CaptureJpegQuality), "-sample", "2x2",
                           "-outfile", (g_folder / "cjpeg.jpeg").string(), (g_folder / "frame.ppm").string()},
                          error);
}

void BM_AppCapture(benchmark::State& state) {
    DrawnFrame frame;
    std::string error;
    for (auto _ : state)
        if (!AppCapture(frame, error)) return state.SkipWithError(error.c_str());
}

void BM_CjpegEncode(benchmark::State& state) {
    DrawnFrame frame;
    if (!frame.WritePpm(g_folder / "frame.ppm")) return state.SkipWithError("the frame could not be read");
    std::string error;
    for (auto _ : state)
        if (!ToolEncode(error)) return state.SkipWithError(error.c_str());
}

void BM_AppVsCjpegPaired(benchmark::State& state) {
    DrawnFrame frame;
    if (!frame.WritePpm(g_folder / "frame.ppm")) return state.SkipWithError("the frame could not be read");
    bench::Paired(state, [&](std::string& error) { return AppCapture(frame, error); }, ToolEncode);
}

BENCHMARK(BM_AppCapture)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CjpegEncode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AppVsCjpegPaired)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    g_folder = bench::WorkFolder(argc, argv, "jpeg-capture");
    semilla::RegisterAppComponents();
    engine::SdlRenderTarget::SetFontFolder(SEMILLA_CONTENT_DIR "/fonts");
    engine::Log::AddSink([](engine::LogLevel level, std::string_view message) {
        if (level != engine::LogLevel::Info)
            std::fprintf(stderr, "%s: %.*s\n", engine::LogLevelName(level), static_cast<int>(message.size()),
                         message.data());
    });
    const int result = bench::RunAndPrintRatio(argc, argv, "jpeg_capture_vs_cjpeg");
    std::filesystem::remove_all(g_folder);
    return result;
}
