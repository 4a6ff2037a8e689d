#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantu::msi {

// Extracts files of a single cabinet whose folders are stored or MSZIP-compressed, decompressing each folder at most
// once and writing every wanted file's bytes to its descriptor piece by piece as the folder's data passes: no file
// is held whole in memory. The cabinet is outside input: every count, offset and size is checked against the
// bytes that are there. Cabinets it does not handle (other compression types, reserved areas, a set of several
// cabinets) are reported as such before any file is opened, for another reader to take.
class CabinetReader {
public:
    // The cabinet's bytes.
    struct Source {
        virtual ~Source() = default;
        // Moves to an offset from the start; false when that fails.
        virtual bool seek(uint64_t offset) = 0;
        // Reads up to size bytes: the count read, 0 at the end, -1 on an error.
        virtual ptrdiff_t read(void* data, size_t size) = 0;
    };
    // Where the files go.
    struct Sink {
        static constexpr size_t kSkip = SIZE_MAX;
        virtual ~Sink() = default;
        // Called for each file of the cabinet before anything is written: an id for open and done, or kSkip.
        virtual size_t want(std::string_view name) = 0;
        // The descriptor the file is written to, opened by the caller when its bytes are reached (the reader closes
        // it), or -1 to skip it.
        virtual int open(size_t id) = 0;
        // The file is complete and its descriptor closed.
        virtual void done(size_t id) = 0;
    };

    enum class Result {
        Extracted,    // every wanted file was written
        Unsupported,  // nothing was opened; another reader can take the cabinet
        Damaged,      // error says what is wrong with the cabinet
        WriteFailed,  // error names the file that could not be written
    };

    // Data blocks carry a checksum, verified when it is not zero.
    static Result extract(Source& source, Sink& sink, std::string& error);

    // The checksum of a data block's bytes, continued from seed.
    static uint32_t checksum(const uint8_t* data, size_t size, uint32_t seed);
};

}  // namespace vantu::msi
