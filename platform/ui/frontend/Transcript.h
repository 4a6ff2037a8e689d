#pragma once
// The UI transcript of the host: one line per event, each prefixed with the program's name, appended by every
// program that runs on the host (see README.md, "UI transcript").

#include <mutex>
#include <string>
#include <vector>

#include "platform/host/HostFiles.h"
#include "platform/ui/wm/FrontEnd.h"

namespace vantu::ui {

class Transcript {
public:
    Transcript(std::string path, std::string program);
    // <VANTU_HOST>/transcript.txt, or "" when no host is set.
    static std::string defaultPath();

    void write(const std::string& line);
    void dialogOpened(const DialogSnapshot& dialog);

    static std::string describeDialog(const DialogSnapshot& dialog);
    static std::string describeControl(const ControlSnapshot& control);
    const std::string& path() const { return path_; }
    std::vector<std::string> lines() const;  // what this object wrote

private:
    // Appends the lines in one write; the caller holds mu_.
    void append(const std::vector<std::string>& lines);

    std::string path_;
    std::string program_;
    mutable std::mutex mu_;
    std::vector<std::string> written_;
    vantu::host::HostDir folder_;  // the transcript's folder, opened at the first line
};

}  // namespace vantu::ui
