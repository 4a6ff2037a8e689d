/*
 * Finds resources embedded in the program by path. Each lookup tries "<module>/<type>/<name>"
 * first and then "common/<type>/<name>", and takes the first table entry whose path is that prefix
 * alone or that prefix plus an extension. The module name is one process-wide string behind a
 * mutex; it is "Install" until setResourceModule replaces it. Dialog resources are stored as text,
 * parsed, and written out in their in-memory template form. Bitmaps are decoded as PNG only to
 * count the square images in a strip.
 */
#include "platform/ui/wm/ResourceLoader.h"

#include <mutex>

#include "platform/image/PngImage.h"
#include "platform/ui/wm/DialogTemplate.h"
#include "resources/ResourceTable.h"

namespace vantu::ui {

namespace {

std::mutex g_mu;
std::string* g_module = new std::string("Install");

// Scans the embedded table in order, so the first matching entry wins. For example, with the
// prefix "Install/dialog/101", the path "Install/dialog/101.txt" matches, while
// "Install/dialog/1010" and "Install/dialog/101.d/x" do not.
std::optional<ResourceData> lookup(const std::string& prefix) {
    const vantu::res::Entry* e = vantu::res::embeddedEntries();
    for (size_t i = 0; i < vantu::res::embeddedCount(); ++i) {
        std::string_view path = e[i].path;
        if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
        std::string_view rest = path.substr(prefix.size());
        // The name matches with or without its extension.
        if (rest.empty() || (rest[0] == '.' && rest.find('/') == std::string_view::npos))
            return ResourceData{e[i].data, e[i].size, std::string(path)};
    }
    return std::nullopt;
}

}  // namespace

void setResourceModule(std::string module) {
    std::lock_guard lk(g_mu);
    *g_module = std::move(module);
}

const std::string& resourceModule() {
    std::lock_guard lk(g_mu);
    return *g_module;
}

HINSTANCE programInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }

std::optional<ResourceData> findResource(std::string_view type, std::string_view name) {
    std::string tail = std::string(type) + "/" + std::string(name);
    // The module's own copy takes precedence over a common resource of the same type and name.
    if (auto r = lookup(resourceModule() + "/" + tail)) return r;
    return lookup("common/" + tail);
}

std::vector<unsigned char> loadDialogResource(int id) {
    auto r = findResource("dialog", std::to_string(id));
    // Both a missing resource and a parse failure give an empty vector, so callers cannot tell
    // them apart; the parse error text is dropped.
    if (!r) return {};
    std::string error;
    auto t = parseDialogText(std::string_view(reinterpret_cast<const char*>(r->data), r->size), error);
    if (!t) return {};
    return writeDialogTemplate(*t);
}

int bitmapImageCount(const std::string& name) {
    auto r = findResource("bitmap", name);
    if (!r) return 1;
    auto image = vantu::skin::readPng(r->data, r->size);
    if (!image || image->height == 0) return 1;
    // A strip is as tall as each image, so width / height counts the images. A 96 x 16 strip gives
    // 6, and a strip narrower than it is tall is still counted as 1.
    return std::max<int>(1, static_cast<int>(image->width / image->height));
}

}  // namespace vantu::ui
