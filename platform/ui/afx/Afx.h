#pragma once
// The dialog framework in one include: application, windows, dialogs, controls, GDI objects, data exchange.

#include "platform/ui/afx/AfxControls.h"
#include "platform/ui/afx/CDataExchange.h"
#include "platform/ui/afx/CDialog.h"
#include "platform/ui/afx/CGdiObject.h"
#include "platform/ui/afx/CString.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/afx/CWnd.h"
