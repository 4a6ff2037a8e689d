/*
 * Turns the configuration file an older installation left in the target's Server\profile folder
 * into the current setup file. A default setup takes over only the old port, and the new file
 * carries a product record with the OEM id and the service's translated name. The old file is
 * deleted once the new one is written.
 */
#include "Y4Common/KorvaneServiceConfig.h"
#include "Y4Common/KorvaneServiceSetup.h"
#include "Y4Common/Y4ProductInfo_oKAL_Service.h"
#include "Y4Common/Y4SetupFile.h"
#include "Y4Foundation/Y4Exception.h"
#include "Y4Foundation/Y4FileUtil.h"
#include "installer/flow/InstallDlg.h"
#include "installer/shared/Translator.h"
#include "oKALService/ProductIdentity.h"
#include "oKALService/ServiceBasicInfo.h"
#include "platform/win/DebugApi.h"
#include "platform/win/FileApi.h"

namespace Zorv {

void InstallDlg::migrateOldConfiguration(const CString& targetFolder) {
    const Y4String folder = Y4String::formatted(u"%S\\Server\\profile", targetFolder.GetString());
    createDirectories(folder);
    const Y4String name(u"KorvaneServiceConfig.conf");
    const Y4String oldPath = Y4String::formatted(u"%@\\%@", folder, name);
    // No old file means nothing to migrate, though the profile folder has already been created
    // above.
    if (GetFileAttributesW(oldPath.c_str()) == INVALID_FILE_ATTRIBUTES) return;

    KorvaneServiceSetup setup(1);
    setup.setDefaults();
    uint16_t port = 0;
    try {
        KorvaneServiceConfig config(name, folder);
        port = config.port;
    } catch (const Y4Exception& e) {
        // A damaged old file is left where it is, as if it were not there; the install goes on.
        OutputDebugStringW(
            Y4String::formatted(u"InstallDlg: old configuration %@ not read: %@", oldPath, e.where()).c_str());
        return;
    }
    // Every other setting of the new file keeps its default.
    setup.network.lan.ports[7] = port;

    // Entry 1 of the service table names the new file and supplies the record's text.
    const ServiceBasicInfo& korvane = serviceBasicInfoTable()[1];
    const Y4String newPath = Y4String::formatted(u"%@\\%@", folder, korvane.configFile);
    const Y4ProductInfo_oKAL_KorvaneService record(
        static_cast<uint32_t>(ProductIdentity::oemIdOfCode(ProductIdentity::current().oemCode)),
        Y4String(translated(korvane.textId)));
    Y4SetupFile file;
    file._productInfo.reset(record.clone());
    // save runs only after create succeeds; close runs either way.
    const bool written = file.create(newPath) && file.save(setup);
    file.close();
    // The old file goes only once the new one is in place.
    if (written) deleteFile(oldPath);
}

}  // namespace Zorv
