// Saving a story recording: engine::WriteOggVorbis encoding 10 s of mono speech at
// 45000 Hz at quality 0.6 in blocks of 1024 frames, as the story section saves it (into a
// complete file flushed to the disk), beside libvorbis's own command-line encoder,
// `oggenc -q 6`, encoding the same samples from a WAV file into the same folder, in turn
// in the same run.
//
// The speech is the narration the headless microphone hears, over and over, as the
// microphone captures it; it goes through a 16-bit WAV file, which both encoders then
// read, so that both encode the very same samples.
//
// Usage: bench_ogg_encode [--benchmark_repetitions=N] [--data-dir=FOLDER]
// The last line printed is "RATIO ogg_encode_vs_oggenc: <value>": the median time of the
// app's encoding over that of oggenc's (the median over repetitions when there are several).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_file.hpp"
#include "engine/audio/ogg_vorbis_encoder.hpp"
#include "engine/audio/wav.hpp"
#include "engine/core/engine.hpp"
#include "engine/headless/fake_microphone.hpp"
#include "engine/headless/headless_platform.hpp"
#include "media/convert_to_wav_and_save.hpp"
#include "media/recording_manager.hpp"
#include "tool_comparison.hpp"

namespace {

constexpr int k_Seconds = 10;
constexpr const char* k_Speech = SEMILLA_CONTENT_DIR "/audio/narration/media/tell_story.ogg";

std::filesystem::path g_folder;

// 10 s of the speech at the recording's rate, written as the WAV file both encoders read,
// and read back into the clip the app encodes.
std::shared_ptr<engine::AudioClip> SpeechClip() {
    const int rate = semilla::RecordingManager::k_SampleRate;
    engine::FakeMicrophone::Signal heard = engine::FakeMicrophone::Recording(engine::LoadAudioClip(k_Speech));
    auto captured = engine::AudioClip::Create("speech", static_cast<std::size_t>(k_Seconds) * rate, 1, rate, false);
    std::vector<float> samples(captured->Frames());
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = heard(static_cast<double>(i) / rate);
    captured->SetData(samples.data(), samples.size(), 0);
    engine::HeadlessPlatform platform(g_folder.string());
    engine::Engine engine(platform);
    if (!semilla::ConvertToWavAndSave::Save("speech.wav", captured, static_cast<std::int32_t>(samples.size())))
        return nullptr;
    return engine::LoadWav((g_folder / "speech.wav").string());
}

bool AppEncode(const std::shared_ptr<engine::AudioClip>& clip, std::string& error) {
    const engine::OggVorbisWriteResult written =
        engine::WriteOggVorbis((g_folder / "app.ogg").string(), clip, semilla::RecordingManager::k_Quality,
                               semilla::RecordingManager::k_ReadBlockFrames);
    if (!written.ok) error = written.error;
    return written.ok;
}

bool ToolEncode(std::string& error) {
    return bench::RunTool({"oggenc", "-Q", "-q", "6", "-o", (g_folder / "oggenc.ogg").string(),
                           (g_folder / "speech.wav").string()},
                          error);
}

void BM_AppEncode(benchmark::State& state) {
    auto clip = SpeechClip();
    if (!clip) return state.SkipWithError("the speech could not be prepared");
    std::string error;
    for (auto _ : state)
        if (!AppEncode(clip, error)) return state.SkipWithError(error.c_str());
}

void BM_OggencEncode(benchmark::State& state) {
    if (!SpeechClip()) return state.SkipWithError("the speech could not be prepared");
    std::string error;
    for (auto _ : state)
        if (!ToolEncode(error)) return state.SkipWithError(error.c_str());
}

void BM_AppVsOggencPaired(benchmark::State& state) {
    auto clip = SpeechClip();
    if (!clip) return state.SkipWithError("the speech could not be prepared");
    bench::Paired(state, [&](std::string& error) { return AppEncode(clip, error); }, ToolEncode);
}

BENCHMARK(BM_AppEncode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OggencEncode)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AppVsOggencPaired)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    g_folder = bench::WorkFolder(argc, argv, "ogg-encode");
    const int result = bench::RunAndPrintRatio(argc, argv, "ogg_encode_vs_oggenc");
    std::filesystem::remove_all(g_folder);
    return result;
}
