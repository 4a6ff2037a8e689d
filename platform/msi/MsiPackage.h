#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantu::msi {

// The tables of a Windows Installer file that the installer engine acts on, read with libmsi; the files of its
// cabinets are extracted by CabinetReader, or by libgcab for the kinds of cabinet that one leaves. Texts are UTF-8.
class MsiPackage {
public:
    struct Directory {
        std::string id, parent, defaultDir;
    };
    struct Component {
        std::string id, guid, directory, keyPath;
        int attributes = 0;
    };
    struct File {
        std::string key, component, fileName;
        int64_t size = 0;
        int attributes = 0;
        int sequence = 0;
    };
    struct Registry {
        std::string id;
        int root = 0;
        std::string key;
        std::optional<std::string> name, value;
        std::string component;
    };
    struct Media {
        int diskId = 0;
        int lastSequence = 0;
        std::string cabinet;  // "#name" for an embedded stream, else a file beside the package
    };

    // Opens a package read-only; on failure returns null and sets error. The Component and File tables, which have
    // a row per file in most packages, are not copied: their queries run here and their rows are read once, one at
    // a time, by eachComponent and eachFile.
    static std::unique_ptr<MsiPackage> open(const std::string& path, std::string& error);
    ~MsiPackage();

    const std::string& path() const { return path_; }
    std::string property(const std::string& name) const;
    const std::map<std::string, std::string>& properties() const { return properties_; }
    const std::string& packageCode() const { return packageCode_; }
    const std::vector<Directory>& directories() const { return directories_; }
    const std::vector<Registry>& registry() const { return registry_; }
    const std::vector<Media>& media() const { return media_; }

    // Calls row for each row of the table in order until it returns false; false when row stopped it.
    bool eachComponent(const std::function<bool(const Component&)>& row);
    bool eachFile(const std::function<bool(const File&)>& row);
    // The number of files the media announce (their last sequence number), a hint for reserving; 0 when none.
    size_t fileCountHint() const;
    // Lets go of the tables' rows once the caller has made its plan of them; the cabinets stay readable.
    void releaseTables();

    // Extracts files from the package's cabinets, streaming each cabinet in one pass; keys[i] is the File
    // key of file i. destination gives the descriptor file i is written to, opened for writing by the caller (-1
    // skips the file; the descriptor is closed here); done is called with its index once the file is complete.
    // False (error set) when a cabinet is missing or damaged, a file cannot be written, or a file is not found in
    // any cabinet.
    bool extractFiles(const std::vector<std::string>& keys, const std::function<int(size_t)>& destination,
                      const std::function<void(size_t)>& done, std::string& error) const;

    // A File-table key is also the file's name in the cabinet and in the extraction folder; only identifiers
    // (letters, digits, '_' and '.') are accepted, so a key never names a path.
    static bool isIdentifier(const std::string& key);

private:
    MsiPackage() = default;
    bool load(std::string& error);

    std::string path_;
    struct Db;
    std::unique_ptr<Db> db_;
    std::string packageCode_;
    std::map<std::string, std::string> properties_;
    std::vector<Directory> directories_;
    std::vector<Registry> registry_;
    std::vector<Media> media_;
};

}  // namespace vantu::msi
