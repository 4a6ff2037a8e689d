// Screenshots of Install's wizard on the X11 front end, for the README: one fresh demo host per language (one per
// script family), an Xvfb of the tool's own, the pages walked with XTest keys as a person would, each page's window
// read back with XGetImage and written as a PNG.
//
//   screenshots <output folder> [build folder]      (the build folder defaults to VANTU_BUILD_DIR, else "build")
//
// The .NET and runtime installers of the demo hang until their shots are taken, so the status box and the progress
// page are caught mid-way; every wait is on the host's transcript, the keyboard focus or the screen.

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/builder/HostBuilder.h"
#include "platform/host/HostSettings.h"
#include "platform/host/PathMap.h"
#include "platform/proc/HostProcesses.h"

// X11 last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kWaitMs = 60000;

struct Language {
    const char* name;  // of the files
    int index;         // in the language selector's list
};

// Latin, Cyrillic, CJK and Hangul.
const Language kLanguages[] = {{"english", 0}, {"russian", 13}, {"japanese", 6}, {"korean", 5}};

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "screenshots: %s\n", message.c_str());
    std::exit(1);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

template <typename Check>
void waitFor(const std::string& what, Check check) {
    auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!check()) {
        if (Clock::now() > deadline) die("timed out waiting for " + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Xvfb on a free display it reports through -displayfd; it ends with this process.
std::string startXvfb() {
    int fds[2];
    if (pipe(fds) != 0) die("no pipe");
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) die("Xvfb did not start (is the xvfb package installed?)");
    return ":" + number;
}

class Walk {
public:
    Walk(Display* x, std::string host, std::string out, const Language& language)
        : x_(x), host_(std::move(host)), out_(std::move(out)), language_(language) {}

    void run(const std::string& install, const std::string& display) {
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            setenv("VANTU_UI", "gui", 1);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("VANTU_TIME_SCALE", "0.01", 1);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            execl(install.c_str(), "Install.exe", nullptr);
            _exit(127);
        }
        // The selector: the language chosen with the arrow keys, then OK.
        waitOpen(1);
        ::Window w = active();
        for (int i = 0; i < language_.index; ++i) {
            key(XK_Down);
            waitFor("the selection", [&] { return has("selected=" + std::to_string(i + 1) + " "); });
        }
        shoot(w, "1-language");
        enter();
        const char* pages[] = {"2-welcome", "3-folder", "4-confirm"};
        for (int page = 0; page < 3; ++page) {
            waitOpen(page + 2);
            shoot(active(), pages[page]);
            enter();
        }
        // The status box while the .NET installer runs.
        running("dotnetfx.exe");
        shoot(named("InstallMessage"), "5-status");
        release("dotnetfx.exe");
        // The progress page while the runtime installer runs.
        waitOpen(5);
        running("vcredist_x86.exe");
        shoot(active(), "6-progress");
        release("vcredist_x86.exe");
        waitOpen(6);
        shoot(active(), "7-complete");
        enter();
        int status = 0;
        waitpid(pid, &status, 0);
        vantu::proc::HostProcesses processes(host_);
        for (const auto& record : processes.running()) processes.terminate(record, 1);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("Install ended with status " + std::to_string(status));
    }

private:
    std::string transcript() const { return readFile(host_ + "/transcript.txt"); }
    bool has(const std::string& text) const { return transcript().find(text) != std::string::npos; }

    void waitOpen(size_t n) {
        waitFor("dialog " + std::to_string(n), [&] { return count(transcript(), "Install: open \"") >= n; });
    }

    // The window that holds the keyboard once it is a new one: the page the front end drew last.
    ::Window active() {
        ::Window found = 0;
        waitFor("the keyboard focus", [&] {
            int revert = 0;
            XGetInputFocus(x_, &found, &revert);
            XWindowAttributes a;
            return found != last_ && found != PointerRoot && found != 0 && XGetWindowAttributes(x_, found, &a) &&
                   a.map_state == IsViewable;
        });
        last_ = found;
        return found;
    }

    ::Window named(const std::string& title) {
        ::Window found = 0;
        waitFor("window " + title, [&] {
            ::Window root = DefaultRootWindow(x_), parent, *children = nullptr;
            unsigned n = 0;
            XQueryTree(x_, root, &root, &parent, &children, &n);
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(x_, children[i], &name) && name && title == name &&
                    XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable)
                    found = children[i];
                if (name) XFree(name);
            }
            if (children) XFree(children);
            return found != 0;
        });
        return found;
    }

    void key(KeySym sym) {
        KeyCode code = XKeysymToKeycode(x_, sym);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        XFlush(x_);
    }

    void enter() {
        size_t before = count(transcript(), "action enter");
        key(XK_Return);
        waitFor("Enter to be taken", [&] { return count(transcript(), "action enter") > before; });
    }

    // The host's process of that program once it runs; release ends it with exit code 0.
    std::optional<vantu::proc::ProcessRecord> find(const std::string& program) const {
        for (const auto& r : vantu::proc::HostProcesses(host_).running())
            if (r.image.find(program) != std::string::npos) return r;
        return std::nullopt;
    }
    void running(const std::string& program) {
        waitFor(program, [&] { return find(program).has_value(); });
    }
    void release(const std::string& program) {
        running(program);
        vantu::proc::HostProcesses(host_).terminate(*find(program), 0);
    }

    // The window's screen area once two reads in a row agree (drawing follows the transcript), as an RGB PNG.
    void shoot(::Window w, const std::string& page) {
        XWindowAttributes a{};
        XGetWindowAttributes(x_, w, &a);
        std::vector<unsigned char> rgb, previous;
        auto deadline = Clock::now() + std::chrono::seconds(5);
        do {
            previous.swap(rgb);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            XImage* img = XGetImage(x_, DefaultRootWindow(x_), a.x, a.y, static_cast<unsigned>(a.width),
                                    static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
            if (!img) die("cannot read the screen");
            rgb.clear();
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x) {
                    unsigned long p = XGetPixel(img, x, y);
                    rgb.push_back(static_cast<unsigned char>(p >> 16));
                    rgb.push_back(static_cast<unsigned char>(p >> 8));
                    rgb.push_back(static_cast<unsigned char>(p));
                }
            XDestroyImage(img);
        } while (rgb != previous && Clock::now() < deadline);
        writePng(out_ + "/" + language_.name + "-" + page + ".png", rgb, a.width, a.height);
    }

    static void writePng(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) die("cannot write " + path);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) die("cannot encode " + path);
        png_init_io(png, f);
        png_set_compression_level(png, 9);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::printf("%s\n", path.c_str());
    }

    Display* x_;
    std::string host_, out_;
    Language language_;
    ::Window last_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: screenshots <output folder> [build folder]\n");
        return 2;
    }
    std::string out = argv[1];
    const char* buildEnv = std::getenv("VANTU_BUILD_DIR");
    std::string build = fs::absolute(argc == 3 ? argv[2] : buildEnv ? buildEnv : "build").string();
    fs::create_directories(out);
    out = fs::absolute(out).string();
    std::string display = startXvfb();
    XInitThreads();
    // A window of the program may go between finding it and asking about it: not a reason to end.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* x = nullptr;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(x = XOpenDisplay(display.c_str())) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!x) die("cannot open the display " + display);
    for (const Language& language : kLanguages) {
        char pattern[] = "/tmp/vantu-shots-XXXXXX";
        if (!mkdtemp(pattern)) die("no temporary folder");
        std::string host = pattern;
        vantu::host::HostOptions options;
        options.buildDir = build;
        options.programs = true;
        options.demo = true;
        vantu::host::HostBuilder::create(host, options);
        setenv("VANTU_HOST", host.c_str(), 1);
        vantu::host::HostSettings::update([](vantu::host::HostSettings& s) {
            s.set("programs", "dotnetfx.exe.hang", "1");
            s.set("programs", "vcredist_x86.exe.hang", "1");
        });
        std::string install;
        if (vantu::host::PathMap::toHost(u"C:\\Setup\\Install.exe", install) != 0) die("no Install.exe in the host");
        Walk(x, host, out, language).run(install, display);
        fs::remove_all(host);
    }
    XCloseDisplay(x);
    return 0;
}
