// An alert with three buttons for the terminal front end's test; the result goes to $PROBE_FILE.

#include <cstdlib>
#include <fstream>

#include "installer/AlertDlg.h"
#include "platform/ui/Afx.h"

namespace {

class ProbeApp : public CWinApp {
public:
    BOOL InitInstance() override {
        int32_t r =
            Zorv::showAlert(u"Probe", u"Heading text", u"Message line one\nline two", 1, u"Yes", u"No", u"Later", 0);
        if (const char* file = std::getenv("PROBE_FILE")) std::ofstream(file) << r;
        return FALSE;
    }
};

ProbeApp theProbe;

}  // namespace

int main() { return AfxWinMain("Install"); }
