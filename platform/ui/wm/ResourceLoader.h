#pragma once
// The program's own resources, embedded at build time by the resources library: dialog templates, icons, bitmaps
// and skins. Each program names its module ("Install", "Uninstall"); a lookup tries the module's resources first and
// then the common ones.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/WinUserTypes.h"

namespace vantu::ui {

struct ResourceData {
    const unsigned char* data;
    size_t size;
    std::string path;  // module/type/name.ext
};

void setResourceModule(std::string module);
// The instance handle of the running program, for loading its own resources.
HINSTANCE programInstance();
const std::string& resourceModule();
std::optional<ResourceData> findResource(std::string_view type, std::string_view name);
// The dialog template with this id in its in-memory form, or empty when the program has none.
std::vector<unsigned char> loadDialogResource(int id);
// Images in a bitmap strip of square images (width / height), 1 for an unreadable one.
int bitmapImageCount(const std::string& name);

}  // namespace vantu::ui
