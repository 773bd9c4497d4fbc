/*
 * Turns the product icon into a menu image in one of two ways. make_menu_bitmap selects a 32-bit
 * DIB section into a memory DC and draws the icon into a buffered-paint buffer over it. It then
 * checks the buffer's pixels: any alpha present is kept, and otherwise the icon's mask supplies
 * it. Ending the paint copies the result into the DIB section. Without buffered paint,
 * draw_menu_icon loads the icon afresh and paints it on each WM_DRAWITEM.
 */
#include "menu_image.h"

#include <cstdint>
#include <vector>

#include "platform/library.h"
#include "resources.h"
#include "server.h"

namespace vx::shellext {

namespace {

constexpr int kIconPixels = 16;

SIZE small_icon_size() { return {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)}; }

BITMAPINFO rgb32(SIZE size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = size.cy;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Any pixel with some opacity: then the icon carries its own alpha.
bool has_alpha(const RGBQUAD* pixels, SIZE size, int row) {
    const auto* p = reinterpret_cast<const std::uint32_t*>(pixels);
    for (int y = 0; y < size.cy; ++y) {
        for (int x = 0; x < size.cx; ++x) {
            // A value above 0x00FFFFFF has a non-zero top byte, its alpha: 0x01000000 counts,
            // while white with no alpha (0x00FFFFFF) does not.
            if (p[y * row + x] > 0x00FFFFFF) return true;
        }
    }
    return false;
}

// An icon without alpha: its mask says which pixels are transparent (non-zero) and which opaque.
bool apply_mask(HDC dc, HICON icon, RGBQUAD* pixels, SIZE size, int row) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    // Both handles GetIconInfo creates are wrapped so that they are released on every return.
    win32::Bitmap colour(info.hbmColor), mask(info.hbmMask);
    if (!mask) return false;
    BITMAPINFO format = rgb32(size);
    std::vector<std::uint32_t> bits(static_cast<std::size_t>(size.cx) * size.cy);
    int rows = GetDIBits(dc, mask.get(), 0, size.cy, bits.data(), &format, DIB_RGB_COLORS);
    // A mask not read in full would leave rows undecided, so the whole bitmap is given up.
    if (rows < size.cy) return false;
    auto* p = reinterpret_cast<std::uint32_t*>(pixels);
    for (int y = 0; y < size.cy; ++y) {
        for (int x = 0; x < size.cx; ++x) {
            std::uint32_t& px = p[y * row + x];
            // The mask rows are packed size.cx values apart, while the buffer's rows are 'row'
            // pixels apart. A set mask pixel becomes fully transparent (0). Any other pixel keeps
            // its colour at full opacity, which is already premultiplied.
            if (bits[static_cast<std::size_t>(y) * size.cx + x] != 0)
                px = 0;
            else
                px |= 0xFF000000;
        }
    }
    return true;
}

}  // namespace

BufferedPaint BufferedPaint::find() {
    BufferedPaint p;
    Library theme;
    if (!theme.find_loaded("uxtheme.dll")) return p;
    p.begin = theme.function<decltype(p.begin)>("BeginBufferedPaint");
    p.end = theme.function<decltype(p.end)>("EndBufferedPaint");
    p.bits = theme.function<decltype(p.bits)>("GetBufferedPaintBits");
    return p;
}

win32::Icon load_menu_icon() {
    return win32::Icon(
        static_cast<HICON>(LoadImageW(this_module(), MAKEINTRESOURCEW(IDI_VAULTRIX), IMAGE_ICON,
                                      kIconPixels, kIconPixels, LR_DEFAULTCOLOR)));
}

win32::Bitmap make_menu_bitmap(const BufferedPaint& paint) {
    if (!paint.available()) return win32::Bitmap();
    win32::Icon icon = load_menu_icon();
    if (!icon) return win32::Bitmap();
    const SIZE size = small_icon_size();
    const RECT area{0, 0, size.cx, size.cy};

    win32::MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc) return win32::Bitmap();
    BITMAPINFO format = rgb32(size);
    void* bits = nullptr;
    win32::Bitmap bitmap(CreateDIBSection(dc.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return win32::Bitmap();
    // The DIB section must be selected for the buffer to be copied into it when the paint ends.
    // The previous object is put back before the bitmap is returned.
    HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());

    bool ok = false;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BP_PAINTPARAMS params{};
    params.cbSize = sizeof params;
    // The erase clears the buffer to zero, so pixels the icon does not write keep alpha 0. This is
    // what lets has_alpha tell whether the icon brought its own alpha.
    params.dwFlags = BPPF_ERASE;
    params.pBlendFunction = &blend;
    HDC target = nullptr;
    HPAINTBUFFER buffer = paint.begin(dc.get(), &area, BPBF_DIB, &params, &target);
    if (buffer) {
        if (DrawIconEx(target, 0, 0, icon.get(), size.cx, size.cy, 0, nullptr, DI_NORMAL)) {
            RGBQUAD* pixels = nullptr;
            int row = 0;
            // A row must hold at least a full icon width, or the pixel loops would run past each
            // row.
            if (SUCCEEDED(paint.bits(buffer, &pixels, &row)) && pixels && row >= size.cx) {
                ok = has_alpha(pixels, size, row) ||
                     apply_mask(dc.get(), icon.get(), pixels, size, row);
            }
        }
        // TRUE copies the buffer into the selected DIB section. The buffer is ended on every path
        // once begun, even when drawing failed.
        paint.end(buffer, TRUE);
    }
    SelectObject(dc.get(), previous);
    return ok ? std::move(bitmap) : win32::Bitmap();
}

void draw_menu_icon(const DRAWITEMSTRUCT& item) {
    win32::Icon icon = load_menu_icon();
    if (!icon) return;
    const SIZE size = small_icon_size();
    int x = item.rcItem.left;
    while (x > size.cx) x -= size.cx;
    DrawIconEx(item.hDC, x, item.rcItem.top, icon.get(), size.cx, size.cy, 0, nullptr, DI_NORMAL);
}

}  // namespace vx::shellext
