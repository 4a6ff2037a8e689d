/*
 * Builds an alert dialog in code. The constructor adds a heading (100), a message (101), an icon
 * (102) and one to three buttons (103 to 105), all at a placeholder rectangle. OnInitDialog then
 * measures their texts with DPI-scaled fonts and lays them out. The first, second and third
 * buttons end the dialog with 0, 1 and 2, and closing it gives 1; showAlert runs it modally and
 * returns that value.
 */
#include "installer/pages/AlertDlg.h"

#include <algorithm>
#include <cstring>

namespace Zorv {

namespace {

constexpr char16_t kFace[] = u"MS Shell Dlg 2";

LOGFONTW alertFont(int32_t points, int32_t dpi, int32_t weight) {
    LOGFONTW lf{};
    // A negative height asks for the character height: 9 points at 96 dpi is -MulDiv(9, 96, 72) =
    // -12 pixels, and at 144 dpi it is -18.
    lf.lfHeight = -MulDiv(points, dpi, 72);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = CLEARTYPE_NATURAL_QUALITY;
    // sizeof includes the terminating zero, so the face name is copied with its terminator.
    std::memcpy(lf.lfFaceName, kFace, sizeof(kFace));
    return lf;
}

SIZE singleLine(CDC* dc, std::u16string_view text) {
    RECT r{0, 0, 0, 0};
    dc->DrawText(text.data(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

AlertDlg::AlertDlg(const Y4String& caption, const Y4String& heading, const Y4String& message, int32_t iconKind,
                   const Y4String& first, const Y4String& second, const Y4String& third, int32_t defaultIndex,
                   CWnd* parent)
    : CDynDialogEx(parent),
      caption_(caption),
      heading_(heading),
      message_(message),
      iconKind_(iconKind),
      first_(first),
      second_(second),
      third_(third),
      defaultIndex_(defaultIndex),
      parentHwnd_(parent ? parent->m_hWnd : nullptr) {
    int32_t dpi = 96;
    CDC display;
    if (display.CreateDC(u"DISPLAY", nullptr, nullptr, nullptr)) dpi = display.GetDeviceCaps(LOGPIXELSY);
    LOGFONTW lf = alertFont(9, dpi, FW_SEMIBOLD);
    headingFont_.CreateFontIndirect(&lf);
    lf = alertFont(8, dpi, FW_NORMAL);
    messageFont_.CreateFontIndirect(&lf);
    lf = alertFont(9, dpi, FW_NORMAL);
    dialogFont_.CreateFontIndirect(&lf);
    setDialogFont(&dialogFont_);
    setTitle(CString(caption_.str()));
    m_template.style |= DS_SETFOREGROUND;
    m_template.dwExtendedStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;

    // Real positions and sizes are set in OnInitDialog once the texts are measured.
    const RECT placeholder{10, 10, 42, 42};
    addItemByClassName(u"STATIC", CString(heading_.str()), 0x50000000, 0, &placeholder, nullptr, 100);
    addItemByClassName(u"STATIC", CString(message_.str()), 0x50000000, 0, &placeholder, nullptr, 101);
    addItemByClassName(u"STATIC", u"", 0x50000003, 0, &placeholder, nullptr, 102);
    if (!third_.isEmpty())
        addItemByClassName(u"BUTTON", CString(third_.str()), 0x50010000, 0, &placeholder, nullptr, 105);
    addItemByClassName(u"BUTTON", CString(first_.str()), 0x50010000, 0, &placeholder, nullptr, 103);
    if (!second_.isEmpty())
        addItemByClassName(u"BUTTON", CString(second_.str()), 0x50010000, 0, &placeholder, nullptr, 104);
}

SIZE AlertDlg::measureText(CDC* dc, const Y4String& text, int32_t minimum, int32_t maximum) {
    const std::u16string& s = text.str();
    SIZE whole = singleLine(dc, s);
    bool lineFeed = s.find(u'\n') != std::u16string::npos;
    // A one-line text gets 20 pixels of padding and is widened to minimum. With minimum 80, a
    // 40-pixel text gives 80, and a 100-pixel text gives 120 when maximum is above that.
    if (!lineFeed && whole.cx + 20 < minimum) return SIZE{minimum, whole.cy};
    if (!lineFeed && whole.cx + 20 < maximum) return SIZE{whole.cx + 20, whole.cy};

    // Otherwise the text is wrapped. Each pass appends the next word, with the space before it,
    // and measures the line. The line is closed when it grows past maximum or a line feed follows,
    // and its width, the overflowing word included, raises widest.
    int32_t lines = 1;
    std::u16string current;
    int32_t widest = 0;
    int32_t lineHeight = whole.cy;
    size_t segment = 0, search = 0;
    bool counted = false;
    while (search < s.size()) {
        size_t sep = s.find_first_of(u" \n", search);
        size_t end = sep == std::u16string::npos ? s.size() : sep;
        current += s.substr(segment, end - segment);
        SIZE m = singleLine(dc, current);
        lineHeight = m.cy;
        if (sep == std::u16string::npos) {
            widest = std::max<int32_t>(widest, m.cx);
            counted = true;
            break;
        }
        if (m.cx > maximum || s[sep] == u'\n') {
            widest = std::max<int32_t>(widest, m.cx);
            ++lines;
            current.clear();
        }
        if (s[sep] == u'\n') {
            segment = sep + 1;
            search = sep + 2;
        } else {
            segment = sep;
            search = sep + 1;
        }
    }
    // Reached when the text ends in a separator, so the last line is measured here.
    if (!counted) {
        SIZE m = singleLine(dc, current);
        lineHeight = m.cy;
        widest = std::max<int32_t>(widest, m.cx);
    }
    return SIZE{widest + 20, lineHeight * lines};
}

BOOL AlertDlg::OnInitDialog() {
    CDynDialogEx::OnInitDialog();

    static const uintptr_t kIcons[] = {IDI_ASTERISK_ID, IDI_QUESTION_ID, IDI_EXCLAMATION_ID, IDI_HAND_ID};
    // Kinds 0 to 3 pick a system icon; any other kind leaves the icon empty.
    if (iconKind_ >= 0 && iconKind_ <= 3) {
        HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(kIcons[iconKind_]));
        GetDlgItem(102)->SendMessage(STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }

    CDC* dc = GetDC();
    CFont* oldFont = dc->SelectObject(&messageFont_);
    int32_t widths[3];
    const Y4String* texts[3] = {&first_, &second_, &third_};
    for (int i = 0; i < 3; ++i) {
        // Widths are at least 80 and grow by 20 more once above it: a 90-pixel label measures 110
        // and ends at 130. An absent button still counts 80, so buttons is never below 300.
        widths[i] = measureText(dc, *texts[i], 80, 10000).cx;
        if (widths[i] > 80) widths[i] += 20;
    }
    int32_t buttons = widths[0] + widths[1] + widths[2] + 60;
    // Texts wrap at the button row's width or at 638, whichever is wider.
    int32_t maximum = std::max<int32_t>(buttons, 638);

    dc->SelectObject(&headingFont_);
    SIZE heading = measureText(dc, heading_, 300, maximum);
    // The icon row is at least the 32-pixel icon's height.
    int32_t iconRow = std::max<int32_t>(heading.cy, 32);
    GetDlgItem(100)->SetFont(&headingFont_, TRUE);
    GetDlgItem(101)->SetFont(&messageFont_, TRUE);
    dc->SelectObject(&messageFont_);
    SIZE message = measureText(dc, message_, 300, maximum);
    dc->SelectObject(oldFont);
    ReleaseDC(dc);

    // Texts start at x 52, so adding 62 leaves a 10-pixel right margin.
    int32_t width = std::max({heading.cx + 62, message.cx + 62, buttons});
    int32_t gap = message_.isEmpty() ? 0 : 10;
    int32_t height = iconRow + message.cy + gap + 94;
    // A heading shorter than the icon is centred on it. For a 16-pixel heading, the top is 18 and
    // the offset 8, so the message starts at 16 + 18 + 8 + 10 = 52, just below the icon row.
    int32_t headingTop = heading.cy >= 32 ? 10 : 26 - heading.cy / 2;
    int32_t messageOffset = heading.cy >= 32 ? 0 : 16 - heading.cy / 2;
    int32_t messageTop = heading.cy + headingTop + messageOffset + 10;
    int32_t buttonTop = messageTop + message.cy + 10 + gap;

    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
    GetDlgItem(100)->MoveWindow(52, headingTop, heading.cx, heading.cy);
    GetDlgItem(101)->MoveWindow(52, messageTop, message.cx, message.cy);
    bool hasSecond = !second_.isEmpty(), hasThird = !third_.isEmpty();
    if (hasSecond) {
        // Buttons are right-aligned: the second sits 20 pixels from the right edge and the first
        // 10 pixels to its left, while a third sits alone at the left.
        GetDlgItem(104)->MoveWindow(width - widths[1] - 20, buttonTop, widths[1], 24);
        GetDlgItem(103)->MoveWindow(width - widths[1] - widths[0] - 30, buttonTop, widths[0], 24);
    } else {
        GetDlgItem(103)->MoveWindow(width - widths[0] - 20, buttonTop, widths[0], 24);
    }
    if (hasThird) GetDlgItem(105)->MoveWindow(10, buttonTop, widths[2], 24);

    int32_t defaultId = 0;
    // Index 0 always has its button; index 1 or 2 without its button leaves no default.
    if (defaultIndex_ == 0)
        defaultId = 103;
    else if (defaultIndex_ == 1 && hasSecond)
        defaultId = 104;
    else if (defaultIndex_ == 2 && hasThird)
        defaultId = 105;
    if (defaultId) {
        SetDefID(static_cast<UINT>(defaultId));
        CWnd* button = GetDlgItem(defaultId);
        button->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        GotoDlgCtrl(button);
    }

    if (parentHwnd_ && ::IsWindow(parentHwnd_))
        CenterWindow(CWnd::FromHandle(parentHwnd_));
    else
        CenterWindow();
    // FALSE keeps the focus that GotoDlgCtrl gave the default button.
    return FALSE;
}

BOOL AlertDlg::OnCmdMsg(UINT id, int code) {
    switch (id) {
        case 103:
            EndDialog(0);
            return TRUE;
        case 104:
            EndDialog(1);
            return TRUE;
        case 105:
            EndDialog(2);
            return TRUE;
        default:
            return CDynDialogEx::OnCmdMsg(id, code);
    }
}

// Escape and the close box give 1, the same as the second button.
void AlertDlg::OnCancel() { EndDialog(1); }

int32_t showAlert(const Y4String& caption, const Y4String& heading, const Y4String& message, int32_t iconKind,
                  const Y4String& first, const Y4String& second, const Y4String& third, int32_t defaultIndex) {
    // The program ends without a screen (a signal, a lost display): nobody could answer, so the alert is closed
    // before it opens.
    if (AfxEndRequested()) return 1;
    AlertDlg dlg(caption, heading, message, iconKind, first, second, third, defaultIndex, nullptr);
    return static_cast<int32_t>(dlg.DoModal());
}

}  // namespace Zorv
