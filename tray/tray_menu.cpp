#include "tray/tray_menu.h"

#include <iterator>
#include <vector>

#include "core/timed_action_plan.h"

#include "resources/resource_ids.h"
#include "tray/window_placement.h"

namespace {

// The action items in menu order; each shows its action's stored name as its caption.
struct ActionItem {
  TrayMenuItem item;
  PowerAction action;
  int glyph;
};

constexpr ActionItem kActionItems[kTrayActionItemCount] = {
    {TrayMenuItem::miLogoff, PowerAction::Logoff, IDB_GLYPH_LOGOFF},
    {TrayMenuItem::miLock, PowerAction::Lock, IDB_GLYPH_LOCK},
    {TrayMenuItem::miReboot, PowerAction::Reboot, IDB_GLYPH_REBOOT},
    {TrayMenuItem::miPoweroff, PowerAction::Poweroff, IDB_GLYPH_POWEROFF},
    {TrayMenuItem::miShutdown, PowerAction::Shutdown, IDB_GLYPH_SHUTDOWN},
    {TrayMenuItem::miSuspend, PowerAction::Suspend, IDB_GLYPH_SUSPEND},
    {TrayMenuItem::miHibernate, PowerAction::Hibernate, IDB_GLYPH_HIBERNATE},
};

constexpr int kGlyphSize = 16;
// Item data of the items that show no glyph.
constexpr ULONG_PTR kNoGlyph = kTrayActionItemCount;

// "Run action in" and the minutes of each of its items.
struct OneShotItem {
  TrayMenuItem item;
  const char* caption;
  int minutes;
};

constexpr OneShotItem kOneShotItems[] = {
    {TrayMenuItem::miRunIn15, "15 min", 15},
    {TrayMenuItem::miRunIn30, "30 min", 30},
    {TrayMenuItem::miRunIn60, "1 hour", 60},
    {TrayMenuItem::miRunIn120, "2 hours", 120},
};

bool IsOurItem(UINT id) {
  return id >= static_cast<UINT>(TrayMenuItem::miLogoff) &&
         id <= static_cast<UINT>(TrayMenuItem::miWarn);
}

UINT Id(TrayMenuItem item) { return static_cast<UINT>(item); }

// A 32-bit top-down DIB section of kGlyphSize square filled by `pixel` from the source.
UniqueBitmap MakeLayer(HDC screen, const std::vector<uint32_t>& source,
                       uint32_t (*pixel)(uint32_t, bool), bool greyed) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kGlyphSize;
  info.bmiHeader.biHeight = -kGlyphSize;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap layer(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!layer || !bits) return {};
  auto* out = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < source.size(); ++i) out[i] = pixel(source[i], greyed);
  return layer;
}

uint32_t MaskLayerPixel(uint32_t rgb, bool) { return GlyphMaskPixel(rgb); }

void AppendText(HMENU menu, TrayMenuItem item, const char* caption) {
  AppendMenuA(menu, MF_STRING, Id(item), caption);
}

// Windows 2000's record, with hbmpItem (MIIM_BITMAP, MIIM_STRING): the size every later
// system accepts as well.
static_assert(sizeof(MENUITEMINFOA) == (sizeof(void*) == 8 ? 80 : 48),
              "MENUITEMINFOA as Windows 2000 knows it");

// The item's picture is drawn by the owner window (WM_MEASUREITEM, WM_DRAWITEM); `glyph` is
// the index of its glyph, or kNoGlyph for an empty picture.
void SetOwnerDrawnPicture(HMENU menu, TrayMenuItem item, ULONG_PTR glyph) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_BITMAP | MIIM_DATA;
  info.hbmpItem = HBMMENU_CALLBACK;
  info.dwItemData = glyph;
  SetMenuItemInfoA(menu, Id(item), FALSE, &info);
}

}  // namespace

int OneShotMinutes(TrayMenuItem item) {
  for (const OneShotItem& entry : kOneShotItems) {
    if (entry.item == item) return entry.minutes;
  }
  return 0;
}

std::optional<PowerAction> ActionOfItem(TrayMenuItem item) {
  for (const ActionItem& entry : kActionItems) {
    if (entry.item == item) return entry.action;
  }
  return std::nullopt;
}

std::optional<TrayMenuItem> ActionItemForName(const std::string& actionName) {
  const std::optional<PowerAction> action = ActionFromName(actionName);
  if (!action) return std::nullopt;
  for (const ActionItem& entry : kActionItems) {
    if (entry.action == *action) return entry.item;
  }
  return std::nullopt;
}

TrayMenuMarks MarksFromSettings(const SettingsFields& fields, const TrayMenuMarks& previous) {
  TrayMenuMarks marks;
  marks.forceTerminate = fields.ForceTerminate;
  marks.warn = fields.WarnSeconds > 0;
  const std::optional<TrayMenuItem> configured = ActionItemForName(fields.ConfiguredAction);
  marks.checkedAction = configured ? configured : previous.checkedAction;
  return marks;
}

void RunActionItem(TrayMenuItem item, const TrayMenuMarks& marks, PowerActions& actions) {
  if (const std::optional<PowerAction> action = ActionOfItem(item)) {
    RunAction(*action, marks.forceTerminate, actions);
  }
}

bool IsGlyphTransparent(uint32_t rgb) { return (rgb & 0x00FFFFFF) == 0x00FF00FF; }

uint32_t GlyphMaskPixel(uint32_t rgb) { return IsGlyphTransparent(rgb) ? 0x00FFFFFF : 0; }

uint32_t GlyphColourPixel(uint32_t rgb, bool greyed) {
  if (IsGlyphTransparent(rgb)) return 0;
  rgb &= 0x00FFFFFF;
  if (!greyed) return rgb;
  const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  const uint32_t brightness = (r * 30 + g * 59 + b * 11) / 100;
  const uint32_t grey = 120 + brightness * 100 / 255;  // 120..220: light, low contrast
  return grey << 16 | grey << 8 | grey;
}

TrayMenu::TrayMenu(HINSTANCE instance) : menu_(CreatePopupMenu()) {
  glyphSize_ = ScaleForDpi(kGlyphSize, ScreenDpi());
  HMENU menu = menu_.Get();
  for (size_t i = 0; i < kTrayActionItemCount; ++i) {
    AppendText(menu, kActionItems[i].item, ActionName(kActionItems[i].action));
    LoadGlyph(instance, kActionItems[i].glyph, glyphs_[i]);
    if (glyphs_[i].colour) {
      // Drawn by the owner window (HBMMENU_CALLBACK): a menu bitmap of its own would be
      // drawn opaque by some systems and without the greyed look by others.
      SetOwnerDrawnPicture(menu, kActionItems[i].item, i);
    }
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);  // N1
  runIn_ = CreatePopupMenu();
  for (const OneShotItem& entry : kOneShotItems) AppendText(runIn_, entry.item, entry.caption);
  // The submenu item carries an id of its own, so that its picture is drawn like the others'.
  MENUITEMINFOA runIn{};
  runIn.cbSize = sizeof(runIn);
  runIn.fMask = MIIM_SUBMENU | MIIM_ID | MIIM_STRING;
  runIn.wID = Id(TrayMenuItem::miRunIn);
  runIn.hSubMenu = runIn_;
  runIn.dwTypeData = const_cast<char*>("Run action in");
  InsertMenuItemA(menu, GetMenuItemCount(menu), TRUE, &runIn);
  AppendText(menu, TrayMenuItem::miWarn, "Warn before timed action");
  AppendText(menu, TrayMenuItem::miForceterminate, "Force terminate");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);  // N2
  AppendText(menu, TrayMenuItem::miShow, "Show settings");
  AppendText(menu, TrayMenuItem::miExit, "Exit");
  if (glyphs_[0].colour) {
    // An empty picture of the same size for the other items: Wine sizes a menu by the widest
    // text plus that item's own picture, yet draws every text after the picture column, so a
    // long caption without a picture would be cut.
    for (TrayMenuItem item :
         {TrayMenuItem::miRunIn, TrayMenuItem::miWarn, TrayMenuItem::miForceterminate,
          TrayMenuItem::miShow, TrayMenuItem::miExit}) {
      SetOwnerDrawnPicture(menu, item, kNoGlyph);
    }
  }
}

void TrayMenu::Prepare(bool suspendAllowed, bool hibernateAllowed, const SettingsFields& fields,
                       const std::string& pendingOneShot) {
  // "Cancel (…)" and its separator follow the four times only while a one-shot is pending.
  while (GetMenuItemCount(runIn_) > static_cast<int>(std::size(kOneShotItems))) {
    DeleteMenu(runIn_, GetMenuItemCount(runIn_) - 1, MF_BYPOSITION);
  }
  if (!pendingOneShot.empty()) {
    AppendMenuA(runIn_, MF_SEPARATOR, 0, nullptr);
    AppendText(runIn_, TrayMenuItem::miCancelOneShot, CancelOneShotCaption(pendingOneShot).c_str());
  }
  EnableMenuItem(menu_.Get(), Id(TrayMenuItem::miSuspend),
                 MF_BYCOMMAND | (suspendAllowed ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu_.Get(), Id(TrayMenuItem::miHibernate),
                 MF_BYCOMMAND | (hibernateAllowed ? MF_ENABLED : MF_GRAYED));
  marks_ = MarksFromSettings(fields, marks_);
  ApplyMarks();
}

bool TrayMenu::ToggleForceTerminate() {
  marks_.forceTerminate = !marks_.forceTerminate;
  ApplyMarks();
  return marks_.forceTerminate;
}

void TrayMenu::ApplyMarks() {
  auto check = [this](TrayMenuItem item, bool on) {
    CheckMenuItem(menu_.Get(), Id(item), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
  };
  for (const ActionItem& entry : kActionItems)
    check(entry.item, marks_.checkedAction == entry.item);
  check(TrayMenuItem::miForceterminate, marks_.forceTerminate);
  check(TrayMenuItem::miWarn, marks_.warn);
}

void TrayMenu::LoadGlyph(HINSTANCE instance, int id, Glyph& glyph) {
  UniqueBitmap source(static_cast<HBITMAP>(
      LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!source) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = kGlyphSize;
  info.bmiHeader.biHeight = -kGlyphSize;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(kGlyphSize * kGlyphSize);
  const WindowDC screen(nullptr);
  if (GetDIBits(screen.Get(), source.Get(), 0, kGlyphSize, pixels.data(), &info, DIB_RGB_COLORS) ==
      kGlyphSize) {
    glyph.mask = MakeLayer(screen.Get(), pixels, MaskLayerPixel, false);
    glyph.colour = MakeLayer(screen.Get(), pixels, GlyphColourPixel, false);
    glyph.greyed = MakeLayer(screen.Get(), pixels, GlyphColourPixel, true);
  }
}

bool TrayMenu::MeasureItem(MEASUREITEMSTRUCT& item) const {
  if (item.CtlType != ODT_MENU || !IsOurItem(item.itemID)) return false;
  // A little room after the picture, which Wine's menus do not leave themselves.
  item.itemWidth = static_cast<UINT>(glyphSize_ + MulDiv(4, glyphSize_, kGlyphSize));
  item.itemHeight = static_cast<UINT>(glyphSize_);
  return true;
}

bool TrayMenu::DrawItem(const DRAWITEMSTRUCT& item) const {
  if (item.CtlType != ODT_MENU || !IsOurItem(item.itemID)) return false;
  if (item.itemData >= kTrayActionItemCount) return true;
  const Glyph& glyph = glyphs_[item.itemData];
  if (!glyph.mask || !glyph.colour) return true;
  const RECT& box = item.rcItem;
  const int x = box.left + MulDiv(1, glyphSize_, kGlyphSize);
  const int y = box.top + (box.bottom - box.top - glyphSize_) / 2;
  const UniqueMemoryDC memory(CreateCompatibleDC(item.hDC));
  if (!memory) return true;
  const SelectedObject layer(memory.Get(), glyph.mask.Get());
  SetStretchBltMode(item.hDC, COLORONCOLOR);
  StretchBlt(item.hDC, x, y, glyphSize_, glyphSize_, memory.Get(), 0, 0, kGlyphSize, kGlyphSize,
             SRCAND);
  const bool greyed = (item.itemState & (ODS_GRAYED | ODS_DISABLED)) && glyph.greyed;
  layer.Select((greyed ? glyph.greyed : glyph.colour).Get());
  StretchBlt(item.hDC, x, y, glyphSize_, glyphSize_, memory.Get(), 0, 0, kGlyphSize, kGlyphSize,
             SRCPAINT);
  return true;
}

bool TrayMenu::IsEnabled(TrayMenuItem item) const {
  const UINT state = GetMenuState(menu_.Get(), Id(item), MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

std::optional<TrayMenuItem> TrayMenu::Track(HWND owner, POINT screenPoint) const {
  // TPM_RETURNCMD: the chosen item runs after the menu has closed, not from inside its loop.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu_.Get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                     screenPoint.x, screenPoint.y, 0, owner, nullptr));
  // Without a message posted to the owner, a menu opened from a notification icon does not
  // close reliably the second time it is shown (documented for TrackPopupMenu).
  PostMessageA(owner, WM_NULL, 0, 0);
  if (!IsOurItem(chosen) || chosen == Id(TrayMenuItem::miRunIn)) return std::nullopt;
  return static_cast<TrayMenuItem>(chosen);
}
