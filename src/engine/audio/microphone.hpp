#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

// What a platform gives the Microphone front: its capture devices, and filling a clip
// from one of them. The front checks names and sizes and makes the clip; a backend
// writes the captured samples into it on the main thread, catching up with the device
// whenever one of its calls is made.
class MicrophoneBackend {
public:
    virtual ~MicrophoneBackend() = default;

    virtual std::vector<std::string> Devices() = 0;
    // Starts filling `clip` (mono, its whole length) from the device, from its first
    // frame, wrapping to the start when `loop` is set and stopping at the end otherwise.
    // False (logged) when the device cannot be opened.
    virtual bool Start(const std::string& device, std::shared_ptr<AudioClip> clip, bool loop) = 0;
    // Frame of the clip the next captured sample goes to (wrapped when looping); 0 when
    // the device is not recording.
    virtual int Position(const std::string& device) = 0;
    // Capturing; a clip that does not loop ends the capture once it is full.
    virtual bool IsRecording(const std::string& device) = 0;
    // Stops capturing; the clip keeps what was captured.
    virtual void End(const std::string& device) = 0;
};

// Microphone capture into audio clips. A device is named as Devices() lists it; an
// empty name means the first (default) device. With no backend installed there are no
// devices.
class Microphone {
public:
    // Installs the platform's capture (the desktop backend's, or a FakeMicrophone in
    // headless runs); null removes it.
    static void SetBackend(std::unique_ptr<MicrophoneBackend> backend);

    static std::vector<std::string> Devices();
    // Starts capturing into a new mono clip `lengthSeconds` long at `frequency` Hz and
    // returns it; a device already capturing starts over. Null (logged) for an unknown
    // device, a length outside 1 to 3600 seconds, a frequency outside 1 to 384000 Hz or
    // a device that cannot be opened.
    static std::shared_ptr<AudioClip> Start(const std::string& deviceName, bool loop, int lengthSeconds,
                                            int frequency);
    // Frames captured into the clip so far (wrapped when looping); 0 when not recording.
    static int GetPosition(const std::string& deviceName);
    static bool IsRecording(const std::string& deviceName);
    static void End(const std::string& deviceName);

private:
    // The device a name stands for; empty when there is none.
    static std::string Resolve(const std::string& deviceName);
};

}  // namespace engine
