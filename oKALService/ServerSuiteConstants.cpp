/*
 * Defines the suite-wide texts declared in the header as namespace-scope objects built during
 * static initialisation. Each doubled backslash is one backslash in the text. The pipe names are
 * Windows named-pipe paths of the form \\.\pipe\name, except windowServicePipeName, which is a
 * bare name.
 */
#include "oKALService/ServerSuiteConstants.h"

#include "Brenlo/DatabaseKey.h"

namespace Zorv {

const Y4String pathSeparator(u"\\");
const Y4String watchDogPipeName(u"\\\\.\\pipe\\VANTUWatchDogPipe");
const Y4String serviceStatusPipeName(u"\\\\.\\pipe\\VANTUServiceStatusPipe");
const Y4String currentFolderPrefix(u".\\");
const Y4String relativeProfileFolder(u".\\profile");
const Y4String tessikServiceName(u"TessikService  ");
const Y4String orvathServiceName(u"OrvathService  ");
const Y4String durnelServiceName(u"DurnelService ");
const Y4String ostrelServiceName(u"OstrelService ");
const Y4String dorvikServiceName(u"DorvikService ");
const Y4String windowServicePipeName(u"VantuWindowServicePipe");
const Y4String zephranPipeName(u"\\\\.\\pipe\\VANTUZephranPipe");
const Y4String databaseKeyConstant(kDefaultDatabaseKey);

}  // namespace Zorv
