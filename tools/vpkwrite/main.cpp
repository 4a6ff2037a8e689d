// vpkwrite: builds a .vpk package archive for the demo and the tests.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "tools/vpkwrite/VpkWriter.h"

namespace {

// Prints the command form to standard error and returns 2, which sets bad arguments apart from
// failures, which return 1.
int usage() {
    std::cerr << "usage: vpkwrite [-l level] [-c chunk-bytes] OUTPUT.vpk SOURCE...\n"
                 "  SOURCE is a folder (its files, names relative to it), NAME=FILE (one file named NAME,\n"
                 "  backslashes separating folders) or NAME= (an entry without data).\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int level = 6;
    long chunk = vantu::vpk::VpkWriter::kMaxChunk;
    int i = 1;
    // Options come first and each takes a value, so an option given as the last argument is
    // refused, as is any unknown dash argument.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (i + 1 >= argc) return usage();
        if (!std::strcmp(argv[i], "-l")) {
            // atoi gives 0 for text that is not a number; the constructor then checks the range.
            level = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "-c")) {
            chunk = std::atol(argv[++i]);
        } else {
            return usage();
        }
    }
    if (argc - i < 2) return usage();
    try {
        // A negative chunk becomes 0, so the constructor throws and the tool exits with 1.
        vantu::vpk::VpkWriter writer(level, static_cast<uint32_t>(chunk > 0 ? chunk : 0));
        const std::filesystem::path output = argv[i++];
        for (; i < argc; ++i) {
            const std::string source = argv[i];
            // Splits at the first '=', so a file path may contain '=' but a name cannot.
            const size_t eq = source.find('=');
            if (eq == std::string::npos) {
                writer.addFolder(source);
            } else if (eq + 1 == source.size()) {
                writer.addMarker(source.substr(0, eq));
            } else {
                writer.add(source.substr(0, eq), source.substr(eq + 1));
            }
        }
        // Entries are written in the order the sources were given; a folder contributes its files
        // in its own sorted order.
        writer.write(output);
    } catch (const std::exception& e) {
        std::cerr << "vpkwrite: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
