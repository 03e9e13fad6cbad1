#pragma once

#include <string>
#include <utility>
#include <vector>

namespace engine {

class SdlRenderTarget;

// Screen captures asked for while a frame is being made wait for that frame to be drawn,
// so that each shows the frame whole, as it is shown: what the frame hid (a canvas) is
// left out and nothing drawn later gets in. The backend's renderer writes them right after
// its drawing of the frame, before the routines waiting for the end of the frame resume.
class PendingCaptures {
public:
    // True while a frame is being made and not yet drawn: a capture asked for now waits.
    static bool MustWait();

    void Add(std::string path) { _paths.push_back(std::move(path)); }
    bool Empty() const { return _paths.empty(); }
    // Writes every waiting capture from what the target has drawn (failures are logged).
    void WriteFrom(SdlRenderTarget& target);
    // Drops every waiting capture, logging each as failed for `reason`.
    void Fail(const std::string& reason);

private:
    std::vector<std::string> _paths;
};

}  // namespace engine
