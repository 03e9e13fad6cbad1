// Encodes PNG pictures into an Ogg Theora video for the app's video scene.
//
//   make_video --output FILE.ogv --fps N [--quality Q] --frames FOLDER
//       every *.png of FOLDER, in file-name order, one picture per frame;
//   make_video --output FILE.ogv --fps N [--quality Q] [--fade SECONDS] PICTURE.png:SECONDS...
//       each picture held for its seconds, cross-fading into the next one over the
//       last SECONDS of --fade.
//
// All pictures must share one size, a multiple of 16 in both directions.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/log.hpp"
#include "rgba_image.hpp"
#include "theora_writer.hpp"

namespace semilla {
namespace {

constexpr int k_DefaultQuality = 40;

// A picture and the time it is held, which includes its fade into the next one.
struct Keyframe {
    std::string path;
    double seconds = 0;
};

struct Options {
    std::string output;
    int framesPerSecond = 0;
    int quality = k_DefaultQuality;
    double fadeSeconds = 0;
    std::string framesFolder;
    std::vector<Keyframe> keyframes;
};

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: make_video --output FILE.ogv --fps N [--quality 0-63] --frames FOLDER\n"
                 "       make_video --output FILE.ogv --fps N [--quality 0-63] [--fade SECONDS] "
                 "PICTURE.png:SECONDS...\n");
}

// The whole text must be a number: strtod stops at the 's' of "2.5s", so that is refused, and so
// are "inf" and "nan", which strtod itself accepts.
std::optional<double> ParseNumber(const std::string& text) {
    // With nothing to read, strtod would leave `end` on the terminator and the empty text would
    // pass as 0.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Going through a double means "30.0" and "3e1" both count as 30. The bound of a million keeps the
// cast within the range of int.
std::optional<int> ParseInteger(const std::string& text) {
    const auto value = ParseNumber(text);
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e6) return std::nullopt;
    return static_cast<int>(*value);
}

// Splits at the last colon, so the path may contain colons itself: "C:/a.png:2.5" gives "C:/a.png"
// held for 2.5 seconds. A colon in first place would leave an empty path and is refused.
std::optional<Keyframe> ParseKeyframe(const std::string& argument) {
    const auto colon = argument.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    const auto seconds = ParseNumber(argument.substr(colon + 1));
    if (!seconds || *seconds <= 0) return std::nullopt;
    return Keyframe{argument.substr(0, colon), *seconds};
}

// Options that take a value step over it with ++i. Without a following argument they match none of
// the first branches and end in the last one, as unknown options do. An option given twice keeps
// its later value.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--output" && hasValue) {
            options.output = argv[++i];
        } else if (argument == "--frames" && hasValue) {
            options.framesFolder = argv[++i];
        } else if ((argument == "--fps" || argument == "--quality") && hasValue) {
            const auto value = ParseInteger(argv[++i]);
            if (!value) {
                engine::Log::Error("Not a whole number after " + argument + ": " + argv[i]);
                return std::nullopt;
            }
            if (argument == "--fps") {
                options.framesPerSecond = *value;
            } else {
                options.quality = *value;
            }
        } else if (argument == "--fade" && hasValue) {
            const auto value = ParseNumber(argv[++i]);
            if (!value || *value < 0) {
                engine::Log::Error(std::string("Not a fade length in seconds: ") + argv[i]);
                return std::nullopt;
            }
            options.fadeSeconds = *value;
        } else if (argument.rfind("--", 0) != 0) {
            // Arguments that do not begin with "--" are taken as pictures, and their order on the
            // command line is their order in the video.
            const auto keyframe = ParseKeyframe(argument);
            if (!keyframe) {
                engine::Log::Error("Expected PICTURE.png:SECONDS with positive seconds, got " + argument);
                return std::nullopt;
            }
            options.keyframes.push_back(*keyframe);
        } else {
            engine::Log::Error("Unknown option or missing value: " + argument);
            return std::nullopt;
        }
    }
    // An option that was not given still has its default here, an empty path or a rate of 0, so
    // this also catches missing ones.
    if (options.output.empty() || options.framesPerSecond <= 0) {
        engine::Log::Error("An output file and a positive frame rate are required");
        return std::nullopt;
    }
    // Equal emptiness means both sources were given or neither. Run picks the encoder by the
    // folder alone and EncodeKeyframes reads the first picture unchecked, so both depend on this.
    if (options.framesFolder.empty() == options.keyframes.empty()) {
        engine::Log::Error("Give either a frames folder or a list of pictures with durations");
        return std::nullopt;
    }
    return options;
}

std::vector<std::string> PngFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // The error_code overloads report a missing or unreadable folder through `error` instead of
    // throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".png") files.push_back(it->path().string());
    }
    if (error) engine::Log::Error("Cannot list " + folder + ": " + error.message());
    // Directory order is unspecified. The sort compares characters, not numbers, so "f10.png"
    // comes before "f2.png" unless the numbers are padded with zeros.
    std::sort(files.begin(), files.end());
    return files;
}

// The video is written beside its destination and moved there only when complete, so a
// failed run never leaves a broken file in place of a good one.
std::string PartialPath(const Options& options) { return options.output + ".part"; }

bool OpenFor(TheoraWriter& writer, const Options& options, const RgbaImage& first) {
    return writer.Open(PartialPath(options), first.width, first.height, options.framesPerSecond,
                       options.quality);
}

// Holds one picture in memory at a time. The writer is opened with the size of the first, and
// WriteFrame refuses a later one of another size.
bool EncodeFramesFolder(const Options& options, TheoraWriter& writer) {
    const auto files = PngFilesIn(options.framesFolder);
    if (files.empty()) {
        engine::Log::Error("No PNG frames in " + options.framesFolder);
        return false;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto frame = LoadPng(files[i]);
        if (!frame) return false;
        if (i == 0 && !OpenFor(writer, options, *frame)) return false;
        if (!writer.WriteFrame(*frame)) return false;
    }
    return true;
}

// Loads and checks all pictures before the writer is opened, so a bad list creates no output file.
// Equal sizes matter beyond the encoder: CrossFade walks both pictures with one index.
bool EncodeKeyframes(const Options& options, TheoraWriter& writer) {
    std::vector<RgbaImage> pictures;
    for (const auto& keyframe : options.keyframes) {
        auto picture = LoadPng(keyframe.path);
        if (!picture) return false;
        if (!pictures.empty() && (picture->width != pictures[0].width || picture->height != pictures[0].height)) {
            engine::Log::Error("Picture " + keyframe.path + " differs in size from the first picture");
            return false;
        }
        pictures.push_back(std::move(*picture));
    }
    // The last picture has nothing to fade into and is not checked. For the others, a fade longer
    // than the hold would begin before the picture appears, so the mix would start partway
    // through.
    for (std::size_t i = 0; i + 1 < options.keyframes.size(); ++i) {
        if (options.fadeSeconds > options.keyframes[i].seconds) {
            engine::Log::Error("The fade is longer than the time of " + options.keyframes[i].path);
            return false;
        }
    }
    if (!OpenFor(writer, options, pictures[0])) return false;

    double totalSeconds = 0;
    for (const auto& keyframe : options.keyframes) totalSeconds += keyframe.seconds;
    // Rounding the sum rather than each hold stops errors from adding up: three pictures of 0.33 s
    // at 10 fps give 10 frames, not 9. At least one frame is kept, since the writer cannot close a
    // video without any.
    const auto frameCount = std::max(1L, std::lround(totalSeconds * options.framesPerSecond));
    std::size_t current = 0;
    double currentStart = 0;
    for (long frame = 0; frame < frameCount; ++frame) {
        // Derived from the frame number rather than summed up, so no error builds up over a long
        // video.
        const double time = static_cast<double>(frame) / options.framesPerSecond;
        // A loop, because a picture held for less than a frame may have to be passed over whole.
        // The last picture stays current even if rounding puts a frame past its end.
        while (current + 1 < pictures.size() && time >= currentStart + options.keyframes[current].seconds) {
            currentStart += options.keyframes[current].seconds;
            ++current;
        }
        const double fadeStart = currentStart + options.keyframes[current].seconds - options.fadeSeconds;
        const bool fading = current + 1 < pictures.size() && options.fadeSeconds > 0 && time > fadeStart;
        // With a first hold of 3 s, a fade of 1 s and 2 fps, the fade starts at 2 s: frame 4 is
        // still plain, frame 5 at 2.5 s is mixed half and half, and frame 6 at 3 s is the second
        // picture alone.
        const bool written = fading ? writer.WriteFrame(CrossFade(pictures[current], pictures[current + 1],
                                                                  static_cast<float>((time - fadeStart) /
                                                                                     options.fadeSeconds)))
                                    : writer.WriteFrame(pictures[current]);
        if (!written) return false;
    }
    return true;
}

// Returns 2 for unusable arguments, 1 when no video could be made and 0 on success.
int Run(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        PrintUsage();
        return 2;
    }
    TheoraWriter writer;
    const bool encoded = options->framesFolder.empty() ? EncodeKeyframes(*options, writer)
                                                       : EncodeFramesFolder(*options, writer);
    // Close encodes the last frame and writes out the remaining pages, so the file is complete
    // only after it succeeds, and the rename has to wait for it.
    const bool closed = encoded && writer.Close();
    std::error_code error;
    if (closed) std::filesystem::rename(PartialPath(*options), options->output, error);
    if (!closed || error) {
        if (error) engine::Log::Error("Cannot move the video into place: " + error.message());
        // The partial file may not exist, as when a picture could not be loaded, so a failed
        // removal is not reported.
        std::error_code ignored;
        std::filesystem::remove(PartialPath(*options), ignored);
        engine::Log::Error("No video written to " + options->output);
        return 1;
    }
    char summary[256];
    std::snprintf(summary, sizeof summary, "Wrote %s: %d frames at %d fps", options->output.c_str(),
                  writer.FramesWritten(), options->framesPerSecond);
    engine::Log::Info(summary);
    return 0;
}

}  // namespace
}  // namespace semilla

int main(int argc, char** argv) { return semilla::Run(argc, argv); }
