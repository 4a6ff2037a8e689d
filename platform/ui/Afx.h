#pragma once
// The dialog framework in one include: application, windows, dialogs, controls, GDI objects, data exchange.

#include "platform/ui/AfxControls.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/CString.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/CWnd.h"
