#include "platform/ui/frontend/Transcript.h"

#include <cstdlib>

#include "platform/host/Host.h"
#include "platform/host/HostFiles.h"
#include "platform/ui/wm/WindowManager.h"

namespace vantu::ui {

namespace {

std::string rectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

}  // namespace

Transcript::Transcript(std::string path, std::string program) : path_(std::move(path)), program_(std::move(program)) {}

std::string Transcript::defaultPath() {
    if (!vantu::host::Host::root()) return {};
    return vantu::host::Host::transcriptPath();
}

void Transcript::write(const std::string& line) {
    std::lock_guard lk(mu_);
    append({line});
}

void Transcript::dialogOpened(const DialogSnapshot& dialog) {
    std::vector<std::string> lines;
    lines.reserve(dialog.controls.size() + 1);
    lines.push_back("open " + describeDialog(dialog));
    for (const auto& c : dialog.controls) lines.push_back("  " + describeControl(c));
    std::lock_guard lk(mu_);
    append(lines);
}

void Transcript::append(const std::vector<std::string>& lines) {
    written_.insert(written_.end(), lines.begin(), lines.end());
    if (path_.empty()) return;
    const size_t slash = path_.find_last_of('/');
    if (slash == std::string::npos) return;
    std::string text;
    for (const auto& line : lines) text.append(program_).append(": ").append(line).append("\n");
    // Written at once with O_APPEND, so that lines of several programs never interleave and every line is in the
    // file when this returns. The file is one of its folder's names, opened beneath that folder (held from the
    // first line on) as the host's own files are; the file itself is opened anew for every write, so a transcript
    // removed or replaced meanwhile is written again by its name.
    if (!folder_.valid()) folder_ = vantu::host::HostDir::open(slash == 0 ? "/" : path_.substr(0, slash), "", false);
    folder_.append(std::string_view(path_).substr(slash + 1), text);
}

std::string Transcript::describeDialog(const DialogSnapshot& d) {
    std::string s = quoteText(d.caption);
    if (d.templateId) s += " dialog " + std::to_string(d.templateId);
    s += " at " + rectText(d.rect);
    if (d.hasCloseBox) s += " closebox";
    if (d.exStyle & WS_EX_TOPMOST) s += " topmost";
    if (d.style & DS_SETFOREGROUND) s += " foreground";
    return s;
}

std::string Transcript::describeControl(const ControlSnapshot& c) {
    std::string s = std::to_string(c.id == 0xFFFF ? -1 : c.id) + " " + c.role;
    if (c.role != "progress" && c.role != "list" && c.role != "line") s += " " + quoteText(c.text);
    s += " at " + rectText(c.rect);
    if (!c.detail.empty()) s += " " + c.detail;
    if (c.checked) s += " checked";
    if (c.isDefault) s += " default";
    if (c.focused) s += " focus";
    if (!c.enabled) s += " disabled";
    if (!c.visible) s += " hidden";
    return s;
}

std::vector<std::string> Transcript::lines() const {
    std::lock_guard lk(mu_);
    return written_;
}

}  // namespace vantu::ui
