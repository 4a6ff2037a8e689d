#pragma once

// A generated tree shaped like a product's documentation (files of many sizes in a deep folder tree, text and
// binary content, two pairs of names that differ only in letter case in one folder) and a Windows Installer
// package of it made with wixl-heat and wixl. Used by the package tests and the installer benchmark.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vantu::test {

struct DocumentTreeShape {
    int files = 300;
    int folders = 40;
    size_t minSize = 64;  // file sizes are spread evenly on a log scale between the two
    size_t maxSize = 4096;
    uint32_t seed = 1;
};

// The product the package installs (into TARGETDIR\Docs).
inline constexpr const char* kDocumentTreeProductCode = "{6E1F2A3B-4C5D-4E6F-8091-A2B3C4D5E6F9}";

// Writes the tree under root and returns the files' paths relative to root ('/'-separated), in writing order.
inline std::vector<std::string> writeDocumentTree(const std::filesystem::path& root, const DocumentTreeShape& shape) {
    namespace fs = std::filesystem;
    static const char* const kWords[] = {"api",     "guide",  "camera", "Stream", "event", "Reference", "index",
                                         "Setup",   "server", "client", "alarm",  "video", "Record",    "storage",
                                         "network", "User",   "admin",  "howto",  "Intro", "release"};
    static const char* const kExtensions[] = {".html", ".htm", ".css", ".js", ".png", ".gif", ".txt", ".xml"};
    std::mt19937_64 rng(shape.seed);
    auto word = [&] { return std::string(kWords[rng() % std::size(kWords)]); };

    // Folders: each new one below a random earlier one no deeper than eight levels.
    std::vector<std::string> folders = {""};
    std::set<std::string> taken;  // folded relative paths
    auto folded = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    while (int(folders.size()) < shape.folders) {
        const std::string& parent = folders[rng() % folders.size()];
        if (std::count(parent.begin(), parent.end(), '/') >= 7) continue;
        const std::string path = (parent.empty() ? "" : parent + "/") + word() + std::to_string(rng() % 100);
        if (!taken.insert(folded(path)).second) continue;
        folders.push_back(path);
        fs::create_directories(root / path);
    }

    std::string text;
    while (text.size() < (1u << 16)) text += "<p>" + word() + " " + word() + " " + word() + "</p>\n";
    std::vector<std::string> written;
    auto write = [&](const std::string& rel) {
        const double lo = std::log(double(shape.minSize)), hi = std::log(double(shape.maxSize));
        const size_t size = size_t(std::exp(lo + (hi - lo) * double(rng() % 10000) / 10000.0));
        std::string content(size, '\0');
        if (rng() % 4 == 0) {
            for (size_t k = 0; k < size; k += 8) {
                const uint64_t v = rng();
                std::memcpy(&content[k], &v, std::min<size_t>(8, size - k));
            }
        } else {
            const size_t from = rng() % (text.size() / 2);
            for (size_t k = 0; k < size; ++k) content[k] = text[(from + k) % text.size()];
        }
        std::ofstream(root / rel, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        written.push_back(rel);
    };
    const std::string pairs = folders[folders.size() / 2];
    const std::string prefix = pairs.empty() ? "" : pairs + "/";
    for (const char* name : {"Index.html", "index.html", "Overview.htm", "OVERVIEW.htm"}) {
        taken.insert(folded(prefix + name));
        write(prefix + name);
    }
    while (int(written.size()) < shape.files) {
        const std::string& folder = folders[rng() % folders.size()];
        const std::string rel = (folder.empty() ? "" : folder + "/") + word() + "-" + word() +
                                std::to_string(rng() % 1000) + kExtensions[rng() % std::size(kExtensions)];
        if (taken.insert(folded(rel)).second) write(rel);
    }
    return written;
}

// Packs the tree under root into msiPath (wixl-heat lists it, wixl builds it with one embedded cabinet). Works in
// root's parent folder. False when a tool fails.
inline bool buildDocumentPackage(const std::filesystem::path& root, const std::string& msiPath) {
    namespace fs = std::filesystem;
    const fs::path work = root.parent_path();
    std::ofstream(work / "product.wxs")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<Wix xmlns=\"http://schemas.microsoft.com/wix/2006/wi\">\n"
           "<Product Id=\""
        << kDocumentTreeProductCode
        << "\" Name=\"Documentation\" Language=\"1033\" Version=\"1.0.0\" Manufacturer=\"VANTU\" "
           "UpgradeCode=\"{6E1F2A3B-4C5D-4E6F-8091-A2B3C4D5E6FA}\">\n"
           "<Package InstallerVersion=\"200\" Compressed=\"yes\" InstallScope=\"perMachine\"/>\n"
           "<Media Id=\"1\" Cabinet=\"docs.cab\" EmbedCab=\"yes\"/>\n"
           "<Directory Id=\"TARGETDIR\" Name=\"SourceDir\"><Directory Id=\"INSTALLDIR\" Name=\"Docs\"/></Directory>\n"
           "<Feature Id=\"All\" Level=\"1\"><ComponentGroupRef Id=\"Files\"/></Feature>\n"
           "</Product>\n</Wix>\n";
    const std::string q = "'";
    const std::string cmd = "cd " + q + work.string() + q + " && find " + q + root.filename().string() + q +
                            " -type f | wixl-heat -p " + q + root.filename().string() + "/" + q +
                            " --component-group Files --var var.SourceDir --directory-ref INSTALLDIR > files.wxs && "
                            "wixl -D SourceDir=" +
                            q + root.filename().string() + q + " -o " + q + msiPath + q +
                            " product.wxs files.wxs >/dev/null";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace vantu::test
